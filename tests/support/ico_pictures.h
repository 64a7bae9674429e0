// What the tests of tes2ico's images expect: icons to write, the pixel each
// image must hold, and the images of a Windows icon file as our reader sees
// them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <variant>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imageio/ico_reader.h"
#include "palette/palette.h"

namespace tesserak::testing {

using Rgba = std::array<int, 4>;

// The back colour's cells: transparent black.
inline constexpr Rgba kClear = {0, 0, 0, 0};

// A colour number as tes2png draws it, opaque.
inline Rgba EditorPixel(int colour) {
  const palette::Rgb rgb = palette::StandardColour(colour);
  return {rgb.r, rgb.g, rgb.b, 255};
}

// A colour number as the classic image shows it: the standard Windows
// palette entry that ico2tes reads back as that colour, written out.
inline Rgba WindowsPixel(int colour) {
  static constexpr int kWindows[16][3] = {
      {0, 0, 0},     {0, 0, 128},   {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
      {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},   {0, 255, 0}, {0, 255, 255},
      {255, 0, 0},   {255, 0, 255}, {255, 255, 0},   {255, 255, 255},
  };
  return {kWindows[colour][0], kWindows[colour][1], kWindows[colour][2], 255};
}

inline Rgba PixelAt(const imageio::Picture& picture, int x, int y) {
  const std::uint8_t* p = picture.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Every cell any of the 16 colours.
inline iconfile::IconImage RandomIcon(std::uint32_t seed, std::int16_t back) {
  std::mt19937 random(seed);
  iconfile::IconImage icon;
  icon.backColour = back;
  for (auto& column : icon.cells) {
    for (auto& cell : column) cell = static_cast<std::int16_t>(random() % 16);
  }
  return icon;
}

// No cell the back colour 0, so that every pixel of the icon shows.
inline iconfile::IconImage OpaqueIcon(std::uint32_t seed) {
  iconfile::IconImage icon = RandomIcon(seed, 0);
  for (auto& column : icon.cells) {
    for (auto& cell : column) cell = static_cast<std::int16_t>(cell == 0 ? 1 + seed % 15 : cell);
  }
  return icon;
}

// 8 x 8 blocks of 5 x 5 cells, each block one colour: reduced to 16, 24 or
// 32 pixels a block is exactly 2, 3 or 4 pixels of its colour.
inline iconfile::IconImage BlockIcon(std::uint32_t seed, std::int16_t back) {
  iconfile::IconImage icon = RandomIcon(seed, back);
  for (int x = 0; x < iconfile::kIconSide; ++x) {
    for (int y = 0; y < iconfile::kIconSide; ++y) icon.cells[x][y] = icon.cells[x / 5 * 5][y / 5 * 5];
  }
  return icon;
}

// The pixel (x, y) of a side x side image that holds the top-left
// width x height cells at the largest whole scale that fits, centred.
inline Rgba ScaledPixel(const iconfile::IconImage& icon, int width, int height, int side, int x, int y) {
  const int scale = side / std::max(width, height);
  const int left = (side - width * scale) / 2, top = (side - height * scale) / 2;
  if (x < left || y < top || x >= left + width * scale || y >= top + height * scale) return kClear;
  const int colour = icon.cells[(x - left) / scale][(y - top) / scale];
  return colour == icon.backColour ? kClear : EditorPixel(colour);
}

// The pixel (x, y) of a block icon reduced to side 16, 24 or 32.
inline Rgba ReducedBlockPixel(const iconfile::IconImage& icon, int side, int x, int y) {
  const int block = side / 8;
  const int colour = icon.cells[x / block * 5][y / block * 5];
  return colour == icon.backColour ? kClear : EditorPixel(colour);
}

// Every image of the file, decoded by our reader, with its entry.
struct IcoImages {
  std::vector<imageio::IcoEntry> entries;
  std::vector<imageio::Picture> pictures;
};
inline IcoImages ReadIcoImages(const std::vector<std::uint8_t>& file) {
  IcoImages images;
  const auto directory = imageio::ReadIcoDirectory(file);
  if (!std::holds_alternative<std::vector<imageio::IcoEntry>>(directory)) {
    ADD_FAILURE() << "no directory: " << std::get<imageio::Failure>(directory).reason;
    return images;
  }
  images.entries = std::get<std::vector<imageio::IcoEntry>>(directory);
  for (const imageio::IcoEntry& entry : images.entries) {
    const auto decoded = imageio::DecodeIcoEntry(file, entry);
    if (const auto* failure = std::get_if<imageio::Failure>(&decoded)) ADD_FAILURE() << failure->reason;
    images.pictures.push_back(std::holds_alternative<imageio::Picture>(decoded) ? std::get<imageio::Picture>(decoded)
                                                                                 : imageio::Picture{});
  }
  return images;
}

}  // namespace tesserak::testing
