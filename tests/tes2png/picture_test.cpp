// tes2png: the picture it writes, at a scale, a size or an area, and its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/tes2png/icon_pictures.h"

namespace tesserak::testing {
namespace {

using tes2png::RunTes2png;

// Each case is checked in two ways: the PNG from a full run is compared cell by cell with the
// pattern, and the same arguments go through ParseArguments and RenderIcon, whose RGB pixels must
// equal the decoded file.
TEST(Tes2png, ThePictureShowsEveryCellInTheEditorsColours) {
  for (int c = 0; c < 16; ++c) EXPECT_EQ(palette::StandardColour(c), kEditorColours[c]) << "colour " << c;

  TempFolder dir;
  const std::int16_t back = 6;
  const iconfile::IconCells cells = PatternCells();
  WriteBytes(dir / "ICON.TES", iconfile::Serialize(back, cells));
  iconfile::IconImage icon;
  icon.cells = cells;
  icon.backColour = back;
  struct Case {
    std::vector<std::string> options;
    // Pixels are cells times scale: the 32x16 area at scale 4 must come out 128 x 64.
    int scale, width, height;  // width and height in cells
    bool transparent;
  };
  const Case cases[] = {
      {{}, 1, 40, 40, false},
      {{"--scale", "3"}, 3, 40, 40, false},
      {{"--transparent", "--scale=2"}, 2, 40, 40, true},
      {{"--area", "32x16", "--scale", "4", "--transparent"}, 4, 32, 16, true},
      {{"--area=1x40"}, 1, 1, 40, false},
      {{"--area=7x5", "--scale", "64", "--transparent"}, 64, 7, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const std::vector<std::string> args = WithOptions({dir / "ICON.TES", dir / "out.png"}, c.options);
    const RunResult run = Tes2png(args);
    // Every case writes the same out.png, so a failed run has to stop the test here; otherwise the
    // checks below would read the picture of the case before.
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto png = ReadBytes(dir / "out.png");
    ExpectIconPicture(png, cells, back, c.width, c.height, c.width * c.scale, c.height * c.scale, c.transparent);

    // The same picture, pixel for pixel, as the RGB image earlier versions wrote.
    const auto parsed = tes2png::ParseArguments(args);
    ASSERT_TRUE(std::holds_alternative<tes2png::Options>(parsed));
    const imageio::RgbImage rgb = tes2png::RenderIcon(icon, std::get<tes2png::Options>(parsed).render);
    const auto decoded = tesserak::testing::DecodePng(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->channels, rgb.channels);
    EXPECT_TRUE(decoded->pixels == rgb.pixels);
  }
}

TEST(Tes2png, PaletteImagesAreMuchSmallerThanRgbOnes) {
  // A drawn icon: a few shapes on the back colour; and one with every cell unlike its neighbours.
  iconfile::IconImage drawn;
  drawn.backColour = 7;
  for (auto& column : drawn.cells) column.fill(7);
  for (int x = 4; x < 36; ++x) {
    // Columns 4 to 19 get colour 1 and columns 20 to 35 colour 14, in rows 6 to 29, which leaves a
    // border of the back colour.
    for (int y = 6; y < 30; ++y) drawn.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int16_t>(x < 20 ? 1 : 14);
  }
  for (int i = 0; i < 40; ++i) drawn.cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(39 - i)] = 0;
  iconfile::IconImage busy;
  busy.cells = PatternCells();
  // At scale 1 the palette (60 bytes) takes up about what the pixels save.
  for (const iconfile::IconImage* icon : {&drawn, &busy}) {
    for (const int scale : {2, 4, 8}) {
      for (const bool transparent : {false, true}) {
        tes2png::RenderSettings settings;
        settings.scale = scale;
        settings.transparent = transparent;
        const auto rgb = imageio::EncodePng(tes2png::RenderIcon(*icon, settings));
        const auto indexed = imageio::EncodePng(tes2png::RenderIndexed(*icon, settings));
        ASSERT_TRUE(rgb && indexed);
        const std::size_t percent = scale == 2 ? 80 : 55;
        // Whole-number arithmetic for a percentage: with an RGB file of 500 bytes and a limit of
        // 80, the palette file must be under 400, as 400 * 100 is not less than 500 * 80. The
        // limit is looser at scale 2, where the fixed palette weighs more against fewer pixels.
        EXPECT_LT(indexed->size() * 100, rgb->size() * percent)
            << "scale " << scale << (transparent ? ", transparent: " : ": ") << indexed->size() << " / " << rgb->size();
      }
    }
  }
}

// The tool picks the largest whole scale at which the longer side fits: for 40 cells, 100 gives 2
// and so 80 pixels, 256 gives 6 and so 240. When even scale 1 does not fit, the longer side
// becomes the size itself, and the shorter one keeps the proportion but stays at least 1, as in
// 40x1 at 31.
TEST(Tes2png, SizeGivesTheLargestPictureThatFits) {
  TempFolder dir;
  const std::int16_t back = 9;
  const iconfile::IconCells cells = PatternCells();
  WriteBytes(dir / "ICON.TES", iconfile::Serialize(back, cells));
  struct Case {
    int size;
    std::string area;  // empty: the whole icon
    int width, height;
  };
  const Case cases[] = {
      {40, "", 40, 40},       {48, "", 40, 40},     {100, "", 80, 80},      {128, "", 120, 120},
      {256, "", 240, 240},    {1000, "", 1000, 1000},
      // Smaller than the icon: shrunk, one cell a pixel at most.
      {32, "", 32, 32},       {16, "", 16, 16},     {8, "", 8, 8},          {1, "", 1, 1},
      {16, "16x16", 16, 16},  {48, "16x16", 48, 48}, {8, "16x16", 8, 8},    {100, "32x16", 96, 48},
      {16, "32x16", 16, 8},   {31, "40x1", 31, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--size " + std::to_string(c.size) + " " + c.area);
    std::vector<std::string> args = {dir / "ICON.TES", dir / "thumb.png", "--size", std::to_string(c.size)};
    if (!c.area.empty()) args.insert(args.end(), {"--area", c.area});
    const RunResult run = Tes2png(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto png = ReadBytes(dir / "thumb.png");
    auto header = Chunks(png)["IHDR"];
    ASSERT_EQ(header.size(), 13u);
    // IHDR starts with width and height as four bytes each, highest first: 1000 is 0, 0, 3, 232,
    // and 3 * 256 + 232 is 1000.
    const auto bigEndian = [&](std::size_t at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(bigEndian(0), c.width);
    EXPECT_EQ(bigEndian(4), c.height);
    EXPECT_LE(std::max(bigEndian(0), bigEndian(4)), c.size);
    if (c.size > 256) continue;  // its size is enough
    // std::stoi stops at the first character that is no digit, so "32x16" yields 32 as it stands;
    // the height needs the part after the x.
    const int areaWidth = c.area.empty() ? 40 : std::stoi(c.area);
    const int areaHeight = c.area.empty() ? 40 : std::stoi(c.area.substr(c.area.find('x') + 1));
    ExpectIconPicture(png, cells, back, areaWidth, areaHeight, c.width, c.height, true);
  }
  const auto largest = tes2png::ParseArguments({"a.tes", "--size", "4096"});
  ASSERT_TRUE(std::holds_alternative<tes2png::Options>(largest));
  tes2png::RenderSettings settings = std::get<tes2png::Options>(largest).render;
  EXPECT_EQ(settings.size, 4096);
  EXPECT_TRUE(settings.transparent);
  // A 40x8 area takes its scale from the width: 4096 / 40 is 102 whole, hence 4080 by 816.
  settings.areaHeight = 8;
  EXPECT_EQ(tes2png::SizeOfPicture(settings).width, 4080);
  EXPECT_EQ(tes2png::SizeOfPicture(settings).height, 816);
}

TEST(Tes2png, AThumbnailerRunReadsFromAnyFolderAndWritesANewImage) {
  // As a file manager runs it: an icon in a folder the user may not write, an
  // image name in the thumbnail folder that does not exist yet.
  TempFolder dir;
  fs::create_directories(dir / "shared/icons");
  fs::create_directories(dir / "thumbnails");
  WriteBytes(dir / "shared/icons/Disk Icon.TES", iconfile::Serialize(0, PatternCells()));
  fs::permissions(dir / "", fs::perms::all);
  // Set after the icon is written, because these bits leave nobody but root able to add a file.
  fs::permissions(dir / "shared/icons", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
  fs::permissions(dir / "thumbnails", fs::perms::all);
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    std::ostringstream out, err;
    return RunTes2png({"--size", "256", dir / "shared/icons/Disk Icon.TES", dir / "thumbnails/x.png"}, out, err);
  });
  // The folder's owner needs write permission again before the files in it can be removed.
  fs::permissions(dir / "shared/icons", fs::perms::owner_all);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
  const auto image = tesserak::testing::DecodePng(ReadBytes(dir / "thumbnails/x.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 240);
  EXPECT_EQ(image->channels, 4);
}

TEST(Tes2png, DefaultNameAndVersionOneFiles) {
  TempFolder dir;
  // A version 1 file: 20 x 20 cells; the rest of the picture is the back colour.
  iconfile::OffsetGenerator offsets;
  offsets.reset();
  std::vector<std::uint8_t> v1(iconfile::kSignatureV1.begin(), iconfile::kSignatureV1.end());
  v1.insert(v1.end(), {13, 10});
  // The generator yields a sequence, so the draws must come in the order the reader makes them:
  // one for the back colour, then one for each cell, column by column. Each stored byte is the
  // colour plus its offset.
  v1.push_back(static_cast<std::uint8_t>(1 + offsets.draw(5)));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) v1.push_back(static_cast<std::uint8_t>(14 + offsets.draw(10)));
    v1.insert(v1.end(), {13, 10});
  }
  WriteBytes(dir / "old.icon.TES", v1);

  const RunResult run = Tes2png({dir / "old.icon.TES"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto image = tesserak::testing::DecodePng(ReadBytes(dir / "old.icon.png"));
  ASSERT_TRUE(image) << "the default name is the input's with .png";
  ASSERT_EQ(image->width, 40);
  // Reads only the blue byte, third of three in a pixel; that is enough to tell the colours apart,
  // as colour 14 has 85 and colour 1 has 170. It relies on the width of 40 asserted above.
  const auto at = [&](int x, int y) { return image->pixels[(static_cast<std::size_t>(y) * 40 + x) * 3 + 2]; };
  EXPECT_EQ(at(0, 0), kEditorColours[14].b);
  EXPECT_EQ(at(19, 19), kEditorColours[14].b);
  EXPECT_EQ(at(20, 0), kEditorColours[1].b);
  EXPECT_EQ(at(39, 39), kEditorColours[1].b);

  EXPECT_EQ(tes2png::DefaultOutputName("icons/DISK.TES"), "icons/DISK.png");
  EXPECT_EQ(tes2png::DefaultOutputName("FOLDER"), "FOLDER.png");
  // A dot in a folder name does not count as an extension, so .png is added rather than put in its
  // place.
  EXPECT_EQ(tes2png::DefaultOutputName("a.dir/x"), "a.dir/x.png");
}

}  // namespace
}  // namespace tesserak::testing
