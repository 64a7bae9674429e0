// What tes2png's tests look at: its run in-process, the PNG file's chunks,
// and whether a picture shows every cell of an icon as tes2png draws it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include "palette/palette.h"
#include "tes2png/tes2png.h"
#include "tests/support/png_decoder.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {

inline RunResult Tes2png(const std::vector<std::string>& args, fileio::FileOps& ops = fileio::SystemFileOps()) {
  return RunTool(tes2png::RunTes2png, args, ops);
}

// The 8-bit colours the editor shows, written out so that a change of palette shows here.
inline constexpr palette::Rgb kEditorColours[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// The chunks of a PNG file by type (the data of the first of each type).
inline std::map<std::string, std::vector<std::uint8_t>> Chunks(const std::vector<std::uint8_t>& png) {
  std::map<std::string, std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (at + 12 + length > png.size()) break;
    const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    chunks.try_emplace(type, png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  return chunks;
}

// Checks that png is a 4-bit palette image of the editor's 16 colours, the
// back colour's entry alone transparent when it should be, and that every
// pixel shows the cell under its centre. width and height are in pixels.
inline void ExpectIconPicture(const std::vector<std::uint8_t>& png, const iconfile::IconCells& cells, std::int16_t back,
                       int areaWidth, int areaHeight, int width, int height, bool transparent) {
  auto chunks = Chunks(png);
  ASSERT_EQ(chunks["IHDR"].size(), 13u);
  EXPECT_EQ(chunks["IHDR"][8], 4) << "bit depth";
  EXPECT_EQ(chunks["IHDR"][9], 3) << "colour type: palette";
  std::vector<std::uint8_t> palette;
  for (const palette::Rgb& c : kEditorColours) palette.insert(palette.end(), {c.r, c.g, c.b});
  EXPECT_EQ(chunks["PLTE"], palette);
  if (transparent) {
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(back) + 1, 255);
    alpha.back() = 0;
    EXPECT_EQ(chunks["tRNS"], alpha);
  } else {
    EXPECT_FALSE(chunks.contains("tRNS"));
  }

  const auto image = DecodePng(png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, width);
  ASSERT_EQ(image->height, height);
  ASSERT_EQ(image->channels, transparent ? 4 : 3);
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto cellX = static_cast<std::size_t>((x + 0.5) * areaWidth / width);
      const auto cellY = static_cast<std::size_t>((y + 0.5) * areaHeight / height);
      const int colour = cells[cellX][cellY];
      const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * width + x) * image->channels];
      const palette::Rgb want = kEditorColours[colour];
      wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
      if (transparent) wrong += p[3] != (colour == back ? 0 : 255);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from their cell";
}

// A stream whose every write fails, as on a full disk.
class FullDevice : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

}  // namespace tesserak::testing
