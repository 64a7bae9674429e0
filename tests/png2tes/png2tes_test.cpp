// png2tes: colours, back colour, placement, ICO images, --scale, --fit,
// --dither, every failure, and the desktop theme's icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "png2tes/cells.h"
#include "png2tes/png2tes.h"
#include "tes2png/tes2png.h"
#include "tests/imageio/png_maker.h"
#include "tests/support/ico_writer.h"
#include "tests/support/png_decoder.h"
#include "tests/support/tool_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tesserak;
using tesserak::testing::Bgra;
using tesserak::testing::BuildIco;
using tesserak::testing::IcoImage;
using tesserak::testing::PatternCells;
using tesserak::testing::ReadBytes;
using tesserak::testing::RunResult;
using tesserak::testing::TempFolder;
using tesserak::testing::WriteBytes;

// Runs the tool inside the test process. The file operations can be replaced, which the failure
// test uses to make writing fail.
RunResult Png2tes(const std::vector<std::string>& args, fileio::FileOps& ops = fileio::SystemFileOps()) {
  return tesserak::testing::RunTool(png2tes::RunPng2tes, args, ops);
}

// The editor's colours as tes2png writes them, written out.
const int kColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The nearest colour by a plain search over whole numbers, ties to the lower.
int Nearest(int r, int g, int b) {
  // The start value is above any real distance: black to white, the furthest apart, is 3 x 255 x
  // 255 = 195075.
  int best = 0, bestDistance = 1 << 30;
  for (int c = 0; c < 16; ++c) {
    const int d = (r - kColours[c][0]) * (r - kColours[c][0]) + (g - kColours[c][1]) * (g - kColours[c][1]) +
                  (b - kColours[c][2]) * (b - kColours[c][2]);
    // Only a strictly smaller distance replaces the best, which is what gives ties to the lower
    // number. For (85, 0, 0) both black and red are 85 x 85 = 7225 away, and black, met first,
    // stays.
    if (d < bestDistance) best = c, bestDistance = d;
  }
  return best;
}

using Pixel = std::vector<unsigned>;  // red, green, blue, alpha
// c must be from 0 to 15, as it indexes the table unchecked.
Pixel Colour(int c, unsigned alpha = 255) {
  return {unsigned(kColours[c][0]), unsigned(kColours[c][1]), unsigned(kColours[c][2]), alpha};
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failed parse the test therefore goes on with whatever image the result
// holds.
iconfile::IconImage ReadIcon(const std::string& path) {
  const iconfile::ParseResult parsed = iconfile::Parse(ReadBytes(path));
  EXPECT_TRUE(parsed.ok()) << path;
  return parsed.image;
}

// The expected colours are written by hand and checked against the test's own search too, since
// later tests take that search as their reference.
TEST(Png2tesColours, NearestColourAtTheBoundariesAndTies) {
  struct Case {
    int r, g, b, colour;
  };
  // The grey boundary in numbers: 127 is 42 from 85 and 43 from 170 in each component, so it goes
  // to dark grey, and 128 is the other way round. In the same way (170, 42, 0) is 42 from red and
  // 43 from brown.
  const Case cases[] = {
      {85, 0, 0, 0},        // halfway between black and red: the lower number
      {86, 0, 0, 4},        {0, 85, 0, 0},         {0, 170, 85, 2},   // green or cyan: green
      {85, 85, 170, 8},     // dark grey or light blue: dark grey
      {255, 255, 170, 14},  // yellow or white: yellow
      {127, 127, 127, 8},   {128, 128, 128, 7},    // the grey boundary
      {170, 42, 0, 4},      {170, 43, 0, 6},       // red or brown
      {0, 0, 0, 0},         {255, 255, 255, 15},   {170, 85, 0, 6},   {200, 30, 220, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(png2tes::NearestColour(c.r, c.g, c.b), c.colour) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(Nearest(c.r, c.g, c.b), c.colour) << "the test's own search, " << c.r << "," << c.g << "," << c.b;
  }
  for (int c = 0; c < 16; ++c) EXPECT_EQ(png2tes::NearestColour(kColours[c][0], kColours[c][1], kColours[c][2]), c);
  // The whole cube, sampled.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 17) ASSERT_EQ(png2tes::NearestColour(r, g, b), Nearest(r, g, b)) << r << "," << g << "," << b;
}

// The cases fix the rule: 7 when the picture does not use it, otherwise the lowest number not
// used, and 7 again when all sixteen are used.
TEST(Png2tesColours, DefaultBackColour) {
  struct Case {
    std::vector<int> used;
    int back;
  };
  std::vector<int> all(16);
  for (int c = 0; c < 16; ++c) all[c] = c;
  std::vector<int> allButNine = all;
  // Position and value are the same in this list, so this takes out colour 9 and leaves it as the
  // only free one.
  allButNine.erase(allButNine.begin() + 9);
  const Case cases[] = {
      {{}, 7}, {{3, 12}, 7}, {{7}, 0}, {{0, 7}, 1}, {{0, 1, 2, 3, 4, 5, 6, 7}, 8}, {allButNine, 9}, {all, 7},
  };
  for (const Case& c : cases) {
    // The grid is one row, a cell wider than the list, to hold the transparent cell added next.
    // For the empty list that cell is the whole grid.
    png2tes::ColourGrid grid{static_cast<int>(c.used.size()) + 1, 1, c.used};
    grid.colour.push_back(-1);  // a transparent pixel counts for nothing
    EXPECT_EQ(png2tes::DefaultBackColour(grid), c.back) << ::testing::PrintToString(c.used);
  }
}

// A picture written as PNG; what the run gives in the icon's cells.
TEST(Png2tes, CellsPlacementTransparencyAndBackColour) {
  TempFolder dir;
  // 10 x 6: colour (x + y) % 16, transparent where x == y; alpha 127 is
  // transparent, 128 opaque.
  const auto picture = [](int x, int y) {
    // This test must come first: the diagonal is transparent whatever its colour, and the two
    // pixels below are off the diagonal.
    if (x == y) return Colour(7, 0);
    // These two pixels stand on either side of the alpha threshold. (9, 0) has to show the back
    // colour, and (9, 1) colour 3 instead of the 10 its place would give.
    if (x == 9 && y == 0) return Colour(3, 127);
    if (x == 9 && y == 1) return Colour(3, 128);
    return Colour((x + y) % 16);
  };
  WriteBytes(dir / "pic.png", tesserak::testing::MakeRgbaPng(10, 6, picture));
  std::set<int> used;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      if (picture(x, y)[3] >= 128) used.insert(Nearest(int(picture(x, y)[0]), int(picture(x, y)[1]), int(picture(x, y)[2])));
  // Here 7 is used, for one at (7, 0), while 0 would fall only on (0, 0), which is transparent.
  // The default therefore comes out as 0. The search ends because the picture does not use all
  // sixteen colours.
  int defaultBack = 7;
  if (used.count(7)) {
    defaultBack = 0;
    while (used.count(defaultBack)) ++defaultBack;
  }

  struct Case {
    std::vector<std::string> options;
    int back;
  };
  // The case without options has to stay last: the out.TES it leaves is compared after the loop
  // with the file written under the default name. With --dither the expected cells are the same,
  // since the opaque pixels are exact colours of the editor.
  const Case cases[] = {{{"--back", "3"}, 3}, {{"--back=7", "--dither"}, 7}, {{}, defaultBack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {dir / "pic.png", dir / "out.TES"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = Png2tes(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const iconfile::IconImage icon = ReadIcon(dir / "out.TES");
    EXPECT_EQ(icon.backColour, c.back);
    for (int x = 0; x < 40; ++x) {
      for (int y = 0; y < 40; ++y) {
        // The picture lies at the top left, unscaled, and all cells right of column 9 or below row
        // 5 take the back colour. The cells are indexed by column first, then row.
        const bool inside = x < 10 && y < 6;
        const Pixel p = inside ? picture(x, y) : Pixel{0, 0, 0, 0};
        const int want = p[3] >= 128 ? Nearest(int(p[0]), int(p[1]), int(p[2])) : c.back;
        ASSERT_EQ(icon.cells[x][y], want) << "cell " << x << ", " << y;
      }
    }
  }
  // The default name: the input's with .TES.
  const RunResult run = Png2tes({dir / "pic.png"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadBytes(dir / "pic.TES"), ReadBytes(dir / "out.TES"));
  EXPECT_EQ(png2tes::DefaultOutputName("icons/disk.png"), "icons/disk.TES");
  // Only a dot in the last part of the path begins an extension; the one in the folder's name must
  // not be cut at.
  EXPECT_EQ(png2tes::DefaultOutputName("a.dir/x"), "a.dir/x.TES");
}

// An icon file image in one colour, so that cell (0, 0) tells which was taken.
IcoImage Solid(int side, int bits, int colour) {
  IcoImage image{side, side, bits, {}, {}, {}, {}, {}};
  // Bgra takes blue first, so the table's components go in reversed.
  const Bgra bgra{std::uint8_t(kColours[colour][2]), std::uint8_t(kColours[colour][1]), std::uint8_t(kColours[colour][0]), 255};
  // Up to 8 bits a pixel is an index into the palette, and one entry with index 0 everywhere gives
  // a single colour. Deeper images have no palette and give the colour for each pixel directly.
  if (bits <= 8) {
    image.palette = {bgra};
    image.pixel = [](int, int) { return 0; };
  } else {
    image.colour = [bgra](int, int) { return bgra; };
  }
  return image;
}

TEST(Png2tes, TheImageOfAnIconFile) {
  TempFolder dir;
  const auto pngEntry = [](int side, int colour) {
    IcoImage image{side, side, 32, {}, {}, {}, {}, {}};
    image.png = tesserak::testing::MakeRgbaPng(side, side, [colour](int, int) { return Colour(colour); });
    return image;
  };
  // Every image has a different colour, which makes the colour of a cell enough to identify it.
  // --index counts from 1 in the order given here.
  WriteBytes(dir / "four.ico", BuildIco({Solid(16, 4, 1), Solid(32, 8, 2), Solid(32, 32, 3), Solid(48, 32, 4)}));
  WriteBytes(dir / "large.ico", BuildIco({Solid(64, 24, 5), Solid(48, 1, 15), pngEntry(256, 6)}));
  WriteBytes(dir / "png.ico", BuildIco({Solid(16, 4, 1), pngEntry(24, 9)}));
  struct Case {
    std::string file;
    std::vector<std::string> options;
    int colour;   // of cell (0, 0)
    int columns;  // painted cells across
  };
  const Case cases[] = {
      {"four.ico", {}, 3, 32},                // the largest of at most 40 x 40, the deepest of the two
      {"four.ico", {"--index", "1"}, 1, 16},
      {"four.ico", {"--index", "2"}, 2, 32},
      {"four.ico", {"--index", "4", "--fit"}, 4, 40},
      {"four.ico", {"--scale", "2"}, 4, 24},  // 48 x 48 is 24 x 24 cells
      {"large.ico", {"--fit"}, 15, 40},       // none fits: the smallest, reduced
      {"large.ico", {"--index", "3", "--fit"}, 6, 40},
      {"large.ico", {"--index", "1", "--scale", "2"}, 5, 32},
      {"png.ico", {}, 9, 24},                 // a PNG-compressed image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + ::testing::PrintToString(c.options));
    // No image here is painted in colour 0, so with --back 0 a cell beyond the picture cannot be
    // mistaken for a painted one.
    std::vector<std::string> args = {dir / c.file, dir / "out.TES", "--back", "0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = Png2tes(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const iconfile::IconImage icon = ReadIcon(dir / "out.TES");
    EXPECT_EQ(icon.cells[0][0], c.colour);
    // The last painted cell and the first one after it together fix the width. For 24 columns,
    // cell 23 must have the colour and cell 24 the back colour; at 40 there is no cell after it to
    // look at.
    EXPECT_EQ(icon.cells[c.columns - 1][c.columns - 1], c.colour);
    if (c.columns < 40) {
      EXPECT_EQ(icon.cells[c.columns][0], 0) << "the back colour after the picture";
    }
  }
}

// Renders an icon with tes2png and reads the picture back with png2tes at the same scale, so the
// two tools must agree on the colours, on the placement and on the size of a cell.
TEST(Png2tes, ScaleUndoesTes2pngCellForCell) {
  TempFolder dir;
  const iconfile::IconCells cells = PatternCells();
  for (const std::int16_t back : {std::int16_t{0}, std::int16_t{7}, std::int16_t{12}}) {
    WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));
    struct Case {
      int scale;
      bool transparent;
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{8, false}, Case{2, true}, Case{5, true}}) {
      SCOPED_TRACE("back " + std::to_string(back) + ", scale " + std::to_string(c.scale) + (c.transparent ? ", transparent" : ""));
      std::vector<std::string> render = {dir / "icon.TES", dir / "icon.png", "--scale", std::to_string(c.scale)};
      if (c.transparent) render.push_back("--transparent");
      ASSERT_EQ(tesserak::testing::RunTool(tes2png::RunTes2png, render).code, 0);
      // Both tools get the same --scale, so a 40 x 40 icon rendered at 3 is a 120 x 120 picture,
      // which goes back to 40 x 40 cells.
      std::vector<std::string> args = {dir / "icon.png", dir / "back.TES", "--scale", std::to_string(c.scale)};
      // A transparent picture does not say which colour was behind; the
      // editor's own back colour is given back with --back.
      if (c.transparent) args.insert(args.end(), {"--back", std::to_string(back)});
      const RunResult run = Png2tes(args);
      ASSERT_EQ(run.code, 0) << run.err;
      const iconfile::IconImage icon = ReadIcon(dir / "back.TES");
      EXPECT_EQ(icon.cells, cells);
      // Only a transparent run is given --back, so only there must the stored back colour match as
      // well. In the other runs png2tes chooses one itself, which may differ from the icon's, and
      // the cells alone are compared.
      if (c.transparent) {
        EXPECT_EQ(ReadBytes(dir / "back.TES"), ReadBytes(dir / "icon.TES")) << "the same bytes";
      }
    }
  }
}

TEST(Png2tes, FitReducesInLinearLightWeightedByAlpha) {
  TempFolder dir;
  // 256 x 256 in four quadrants of light red, green, blue and yellow.
  const int quadrant[2][2] = {{12, 10}, {9, 14}};  // [top][left]
  // A cell covers 6.4 pixels, but 20 cells cover exactly 128. The quadrants therefore meet at a
  // cell border and no cell mixes two colours.
  WriteBytes(dir / "square.png", tesserak::testing::MakeRgbaPng(256, 256, [&](int x, int y) { return Colour(quadrant[y >= 128][x >= 128]); }));
  // 256 x 128: the same shape at 40 x 20.
  WriteBytes(dir / "wide.png", tesserak::testing::MakeRgbaPng(256, 128, [&](int x, int) { return Colour(x < 128 ? 13 : 11); }));
  // 80 x 80 in 2 x 2 blocks: at the left two white pixels and two nearly
  // transparent black ones (white when weighted by alpha, light grey if not);
  // at the right one white pixel and three black (light grey in linear light,
  // dark grey if averaged as stored).
  WriteBytes(dir / "blocks.png", tesserak::testing::MakeRgbaPng(80, 80, [](int x, int y) {
    const bool first = (x + y) % 2 == 0;
    // The alphas of a block add up to 2 x 255 + 2 x 1 = 512, a mean of 128, which is just enough
    // to be painted. White has 510 of the 512 parts, so the cell comes out white.
    if (x < 40) return first ? Colour(15) : Colour(0, 1);
    // A quarter of white in linear light is about 137 as an sRGB value, nearest to 170. Averaging
    // the stored values would give 64, nearest to 85.
    return x % 2 == 0 && y % 2 == 0 ? Colour(15) : Colour(0);
  }));

  ASSERT_EQ(Png2tes({dir / "square.png", dir / "square.TES", "--fit"}).code, 0);
  const iconfile::IconImage square = ReadIcon(dir / "square.TES");
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(square.cells[x][y], quadrant[y >= 20][x >= 20]) << x << ", " << y;

  ASSERT_EQ(Png2tes({dir / "wide.png", dir / "wide.TES", "--fit"}).code, 0);
  const iconfile::IconImage wide = ReadIcon(dir / "wide.TES");
  // The picture fills only the upper 20 rows and uses colours 13 and 11, so the default back
  // colour 7 is free and fills the rest.
  EXPECT_EQ(wide.backColour, 7);
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y) ASSERT_EQ(wide.cells[x][y], y >= 20 ? 7 : x < 20 ? 13 : 11) << x << ", " << y;
  }

  // Back colour 1 is neither of the two expected colours, so a cell wrongly taken as transparent
  // would show.
  ASSERT_EQ(Png2tes({dir / "blocks.png", dir / "blocks.TES", "--fit", "--back", "1"}).code, 0);
  const iconfile::IconImage blocks = ReadIcon(dir / "blocks.TES");
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(blocks.cells[x][y], x < 20 ? 15 : 7) << x << ", " << y;

  // The sizes of other shapes.
  EXPECT_EQ(png2tes::CellSize(256, 256, 1), (std::pair{40, 40}));
  // 100 x 40 / 300 is 13.3, which gives 13 rows.
  EXPECT_EQ(png2tes::CellSize(300, 100, 1), (std::pair{40, 13}));
  // The width in proportion would be far below one cell, so it is held at 1.
  EXPECT_EQ(png2tes::CellSize(1, 16384, 1), (std::pair{1, 40}));
  // At scale 2 this is 64 x 48 cells, reduced to 40 x 30. The next one is 40 x 30 cells already
  // and stays as it is.
  EXPECT_EQ(png2tes::CellSize(128, 96, 2), (std::pair{40, 30}));
  EXPECT_EQ(png2tes::CellSize(80, 60, 2), (std::pair{40, 30}));
}

// The brightness of a colour from 0 for black to 1 for white. The components are made linear
// before they are weighted, because light adds up in linear values and not in stored ones.
double LinearLuminance(int r, int g, int b) {
  const auto linear = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

TEST(Png2tes, DitherKeepsTheBrightnessOfAGreyRamp) {
  TempFolder dir;
  // Runs from 0 in column 0 to exactly 255 in column 39, in whole numbers: column 20 gives 130.
  const auto grey = [](int x) { return static_cast<unsigned>(x * 255 / 39); };
  WriteBytes(dir / "ramp.png", tesserak::testing::MakeRgbaPng(40, 40, [&](int x, int) { return Pixel{grey(x), grey(x), grey(x), 255}; }));
  double ramp = 0;
  // Every column has 40 cells of one grey, hence the factor 40. The total is over 1600 cells, like
  // the sum taken from an icon below, so the two can be divided directly.
  for (int x = 0; x < 40; ++x) ramp += 40 * LinearLuminance(int(grey(x)), int(grey(x)), int(grey(x)));
  const auto meanOf = [&](const std::string& name) {
    const iconfile::IconImage icon = ReadIcon(dir / name);
    double sum = 0;
    for (const auto& column : icon.cells)
      for (const int c : column) sum += LinearLuminance(kColours[c][0], kColours[c][1], kColours[c][2]);
    return sum;
  };
  ASSERT_EQ(Png2tes({dir / "ramp.png", dir / "dither.TES", "--dither"}).code, 0);
  ASSERT_EQ(Png2tes({dir / "ramp.png", dir / "plain.TES"}).code, 0);
  EXPECT_NEAR(meanOf("dither.TES") / ramp, 1.0, 0.03);
  EXPECT_GT(std::abs(meanOf("plain.TES") / ramp - 1.0), 0.05) << "the plain colours are further off";

  // A picture in the editor's colours dithers to itself.
  WriteBytes(dir / "exact.png", tesserak::testing::MakeRgbaPng(40, 40, [](int x, int y) { return Colour((x * 3 + y) % 16, x == y ? 0 : 255); }));
  ASSERT_EQ(Png2tes({dir / "exact.png", dir / "exact-d.TES", "--dither"}).code, 0);
  ASSERT_EQ(Png2tes({dir / "exact.png", dir / "exact-p.TES"}).code, 0);
  // An exact colour leaves no error to spread, and the transparent diagonal must not bring one in,
  // so both runs have to write the same bytes.
  EXPECT_EQ(ReadBytes(dir / "exact-d.TES"), ReadBytes(dir / "exact-p.TES"));
}

// Each case must give its exit code and a single line of error text, leave the old output as it
// was and add no file to the folder.
TEST(Png2tes, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const auto png = [](int w, int h) { return tesserak::testing::MakeRgbaPng(w, h, [](int x, int) { return Colour(x % 16); }); };
  WriteBytes(dir / "good.png", png(8, 8));
  WriteBytes(dir / "big.png", png(64, 64));
  WriteBytes(dir / "odd.png", png(81, 80));
  WriteBytes(dir / "128.png", png(128, 128));
  auto cut = png(20, 20);
  // The closing chunk of a PNG is 12 bytes long, so taking off 30 also cuts into the chunk before
  // it.
  cut.resize(cut.size() - 30);
  WriteBytes(dir / "cut.png", cut);
  auto huge = png(8, 8);
  // Keeps the signature and the header chunk only.
  huge.resize(33);
  // Bytes 16 to 19 hold the width and 20 to 23 the height, highest byte first; 0x4E20 is 20000.
  // The header's checksum is not redone, so the expected message depends on the size being refused
  // before the checksum is complained of.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20, huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
  WriteBytes(dir / "huge.png", huge);
  {
    // The stream is closed at the end of this block, so its 8 signature bytes are in the file
    // before it is resized. Growing it by resize avoids writing 65 MiB of data.
    std::ofstream sparse(dir / "65MiB.png", std::ios::binary);
    sparse.write(reinterpret_cast<const char*>(huge.data()), 8);
  }
  fs::resize_file(dir / "65MiB.png", 65 * 1024 * 1024);
  WriteBytes(dir / "text.txt", {'h', 'e', 'l', 'l', 'o'});
  auto sixteen = BuildIco({Solid(16, 8, 1)});
  // The file header takes 6 bytes and its one entry 16, so the image's own header begins at 22,
  // with the bits per pixel at offset 14 in it. The entry before it is left alone.
  sixteen[22 + 14] = 16;  // 16 bits per pixel
  WriteBytes(dir / "16bit.ico", sixteen);
  WriteBytes(dir / "four.ico", BuildIco({Solid(16, 4, 1), Solid(32, 8, 2), Solid(48, 32, 4), Solid(64, 32, 4)}));
  WriteBytes(dir / "large.ico", BuildIco({Solid(48, 32, 1), Solid(64, 32, 2)}));
  fs::create_directory(dir / "folder.png");
  fs::create_directory(dir / "folder.TES");
  WriteBytes(dir / "png.TES", png(8, 8));  // a PNG whose default output is itself
  // The input under a second name: the tool must notice that writing to the link would overwrite
  // the picture it reads.
  fs::create_symlink(dir / "good.png", dir / "link.TES");
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  const std::string kept = dir / "kept.TES";
  WriteBytes(kept, old);
  // Taken after the last prepared file, because each case compares against it. A file added below
  // this line would make them all fail.
  const long files = dir.entries();

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::string d = dir / "";
  // The cases are grouped by exit code: 1 for an input that cannot be opened, 2 for one that
  // cannot be understood, 3 for an output that cannot be written, 4 for the command line and 5 for
  // limits. Most cases of code 4 name files never made here, so the arguments have to be checked
  // before an input is opened.
  const Case cases[] = {
      {{d + "none.png", kept}, 1, "cannot open " + d + "none.png: No such file or directory"},
      {{d + "folder.png", kept}, 1, "cannot open " + d + "folder.png: it is a folder"},
      {{"/dev/null", kept}, 1, "cannot open /dev/null: it is not a regular file or a pipe"},
      {{d + "text.txt", kept}, 2, d + "text.txt is neither a PNG image nor a Windows icon file"},
      {{d + "cut.png", kept}, 2, d + "cut.png is damaged: "},
      {{d + "16bit.ico", kept}, 2, d + "16bit.ico holds image 1 at 16 bits per pixel (1, 4, 8, 24 and 32 are read)"},
      {{d + "16bit.ico", kept, "--index", "1"}, 2, "at 16 bits per pixel"},
      {{d + "good.png", d + "no/such/folder.TES"}, 3, "cannot write " + d + "no/such/folder.TES: No such file or directory"},
      {{d + "good.png", d + "link.TES"}, 3, "cannot write " + d + "link.TES: it is the input file"},
      {{d + "png.TES"}, 3, "cannot write " + d + "png.TES: it is the input file"},
      {{d + "good.png", d + "folder.TES"}, 3, "cannot write " + d + "folder.TES: it is a folder (-o " + d + "folder.TES writes into it)"},
      {{}, 4, "no input file given (usage: png2tes [OPTION]... IN [OUT.TES], or png2tes [OPTION]... IN...)"},
      {{"a.png", "b.png", "c.TES"}, 4, "an output name ('c.TES') goes with one input only; -o DIR writes several into a folder"},
      {{"", "b"}, 4, "the input file name is empty"},
      {{"a.png", ""}, 4, "the icon file name is empty"},
      {{"a.png", "--bogus"}, 4, "unknown option '--bogus'"},
      {{"a.png", "-z"}, 4, "unknown option '-z'"},
      {{"a.png", "--fit=yes"}, 4, "--fit takes no value, not 'yes'"},
      {{"a.png", "--scale"}, 4, "--scale needs a number"},
      {{"a.png", "--scale", "0"}, 4, "the scale must be a whole number from 1 to 64, not '0'"},
      {{"a.png", "--scale=65"}, 4, "not '65'"},
      {{"a.png", "--scale", "+2"}, 4, "not '+2'"},
      {{"a.png", "--back", "16"}, 4, "the back colour must be a colour number from 0 to 15, not '16'"},
      {{"a.png", "--back", "-1"}, 4, "not '-1'"},
      {{"a.png", "--index", "0"}, 4, "the image index must be a whole number from 1 to 65535, not '0'"},
      {{d + "big.png", kept}, 5, d + "big.png is 64 x 64 pixels, larger than the 40 x 40 cells of an icon; use --fit to reduce it"},
      {{d + "128.png", kept, "--scale", "2"}, 5, d + "128.png is 128 x 128 pixels (64 x 64 cells at --scale 2), larger than"},
      {{d + "odd.png", kept, "--scale", "2", "--fit"}, 5, d + "odd.png is 81 x 80 pixels, not a multiple of --scale 2"},
      {{d + "huge.png", kept, "--fit"}, 5, d + "huge.png is 20000 x 20000 pixels, more than the 16384 x 16384 read"},
      {{d + "65MiB.png", kept}, 5, d + "65MiB.png is larger than the 64 MiB read"},
      {{d + "good.png", kept, "--index", "2"}, 5, d + "good.png is a PNG image, which holds one picture: there is no image 2"},
      {{d + "four.ico", kept, "--index", "5"}, 5, d + "four.ico holds 4 images: there is no image 5"},
      {{d + "four.ico", kept, "--index", "4"}, 5, d + "four.ico image 4 is 64 x 64 pixels, larger than the 40 x 40"},
      {{d + "large.ico", kept}, 5,
       d + "large.ico holds no image of at most 40 x 40 pixels (the smallest is 48 x 48); use --fit to reduce one, --index to choose it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Png2tes(c.args);
    EXPECT_EQ(run.code, c.code);
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the program's name.
    EXPECT_EQ(run.err.rfind("png2tes: ", 0), 0u) << run.err;
    // The text is searched for within the line, which lets a case give only the part that matters
    // to it.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(kept), old) << "the old file stays";
    EXPECT_EQ(dir.entries(), files) << "nothing new written";
  }
  // Without an output name this input's default output is itself, so it is the one prepared file
  // whose own bytes were at risk.
  EXPECT_EQ(ReadBytes(dir / "png.TES"), png(8, 8)) << "the input stays";

  // Stands for a full disk: the same valid conversion now fails while writing, and the old icon
  // must survive.
  tesserak::testing::FailingWrites failing;
  const RunResult full = Png2tes({dir / "good.png", kept}, failing);
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err, "png2tes: cannot write " + kept + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(kept), old);
  EXPECT_EQ(dir.entries(), files) << "no temporary file left behind";

  // "--" ends the options: a file may begin with a dash.
  WriteBytes(dir / "-x.png", png(8, 8));
  const RunResult dashed = Png2tes({"--back", "2", "--", dir / "-x.png"});
  EXPECT_EQ(dashed.code, 0) << dashed.err;
  EXPECT_TRUE(fs::exists(dir / "-x.TES"));
}

TEST(Png2tes, HelpAndVersionAndTheProgramsExitCodes) {
  const RunResult help = Png2tes({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: png2tes [OPTION]... IN [OUT.TES]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  // --version takes effect although an input is named too, and that input is not needed to exist.
  const RunResult version = Png2tes({"x.png", "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("png2tes (Tesserak) ", 0), 0u) << version.out;

  TempFolder dir;
  // The space and the non-ASCII letter check that such a name reaches the program whole and that
  // the default output name keeps it.
  const std::string name = dir / "Bild grün.png";
  WriteBytes(name, tesserak::testing::MakeRgbaPng(16, 16, [](int x, int) { return Colour(x); }));
  // Runs the built program through a command line, which is why the paths below stand in single
  // quotes. Without redirections of its own, a call drops the output and sends the errors to a
  // file in the test's folder.
  const auto run = [&](const std::string& args, const std::string& redirections = "") {
    return tesserak::testing::RunProgram(PNG2TES_PATH, args, redirections.empty() ? ">/dev/null 2>'" + (dir / "err") + "'" : redirections);
  };
  EXPECT_EQ(run("'" + name + "' --dither"), 0);
  // Column x of the picture has colour x, so the last painted column must hold 15.
  EXPECT_EQ(ReadIcon(dir / "Bild grün.TES").cells[15][0], 15);
  EXPECT_EQ(run("'" + (dir / "none.png") + "'"), 1);
  // An icon in the editor's own format is neither of the two kinds of input read, hence code 2.
  EXPECT_EQ(run("'" + (dir / "Bild grün.TES") + "' '" + (dir / "x.TES") + "'"), 2);
  EXPECT_EQ(run("'" + name + "' '" + (dir / "none/x.TES") + "'"), 3);
  EXPECT_EQ(run(""), 4);
  // 16 pixels do not divide into cells of 3, which is refused with code 5.
  EXPECT_EQ(run("'" + name + "' --scale 3"), 5);
  // Every write to /dev/full fails for lack of space, so the program has to notice that its text
  // did not get out and not report success.
  EXPECT_EQ(run("--help", ">/dev/full 2>/dev/null"), 3) << "a help text that cannot be written";
  EXPECT_EQ(run("--version", ">/dev/full 2>/dev/null"), 3);
}

// The desktop theme's icons, converted and compared with a small computation
// of the test's own: libpng's other decoder, N x N blocks averaged in linear
// light weighted by alpha, the nearest colour by a plain search.
TEST(Png2tes, TheDesktopThemesIconsConvertAsComputed) {
  const fs::path theme = "/usr/share/icons/Adwaita";
  ASSERT_TRUE(fs::is_directory(theme)) << "install adwaita-icon-theme (scripts/deps.sh test)";
  TempFolder dir;
  int converted = 0;
  struct Size {
    const char* folder;
    int scale;
    std::size_t most;  // icons of this size to convert
  };
  // Each scale brings the icons to at most 32 cells across: 48 / 2 = 24, 64 / 2 = 32, 256 / 8 = 32
  // and 512 / 16 = 32. None needs --fit.
  for (const Size size : {Size{"16x16", 1, 80}, Size{"22x22", 1, 30}, Size{"24x24", 1, 80}, Size{"32x32", 1, 80},
                          Size{"48x48", 2, 60}, Size{"64x64", 2, 20}, Size{"256x256", 8, 3}, Size{"512x512", 16, 4}}) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error code the walk does not throw, so a size the theme lacks just gives no files.
    // The count at the end of the test keeps that from passing unnoticed.
    for (auto it = fs::recursive_directory_iterator(theme / size.folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() == ".png") files.push_back(it->path());
    }
    // The order in which a folder is listed is not fixed, so without sorting the chosen icons
    // could differ between machines.
    std::sort(files.begin(), files.end());
    // Spread over the folder: colour and symbolic icons alike.
    const std::size_t step = std::max<std::size_t>(1, files.size() / size.most);
    // The step is rounded down, so the number taken can be above size.most: 200 files with 80
    // wanted give a step of 2 and 100 icons.
    for (std::size_t i = 0; i < files.size(); i += step) {
      const fs::path& file = files[i];
      SCOPED_TRACE(file.string());
      const auto decoded = tesserak::testing::DecodePng(ReadBytes(file));
      ASSERT_TRUE(decoded);
      const int columns = decoded->width / size.scale, rows = decoded->height / size.scale;
      ASSERT_LE(columns, 40);
      const RunResult run = Png2tes({file, dir / "icon.TES", "--scale", std::to_string(size.scale)});
      ASSERT_EQ(run.code, 0) << run.err;
      const iconfile::IconImage icon = ReadIcon(dir / "icon.TES");

      const auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      };
      // The way back from linear light to a stored value from 0 to 255, the inverse of the
      // function above it.
      const auto srgb = [](double l) {
        const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        return static_cast<int>(std::lround(255 * c));
      };
      // -1 marks a cell that stays transparent. The cells lie row by row here, unlike the icon's,
      // which are indexed by column first.
      std::vector<int> want(static_cast<std::size_t>(columns) * rows, -1);
      bool used[16] = {};
      for (int cy = 0; cy < rows; ++cy) {
        for (int cx = 0; cx < columns; ++cx) {
          double alpha = 0, sum[3] = {0, 0, 0};
          for (int y = cy * size.scale; y < (cy + 1) * size.scale; ++y) {
            for (int x = cx * size.scale; x < (cx + 1) * size.scale; ++x) {
              const std::uint8_t* p = &decoded->pixels[(static_cast<std::size_t>(y) * decoded->width + x) * decoded->channels];
              // A picture without an alpha channel counts as fully opaque.
              const int a = decoded->channels == 4 ? p[3] : 255;
              alpha += a;
              for (int c = 0; c < 3; ++c) sum[c] += a * linear(p[c]);
            }
          }
          const double blocks = size.scale * size.scale;
          // The mean alpha is rounded before it is compared, so 127.5 still counts as 128 and is
          // painted. Skipping here also keeps the next line from dividing by an alpha of zero.
          if (std::lround(alpha / blocks) < 128) continue;
          const int colour = Nearest(srgb(sum[0] / alpha), srgb(sum[1] / alpha), srgb(sum[2] / alpha));
          want[static_cast<std::size_t>(cy) * columns + cx] = colour;
          used[colour] = true;
        }
      }
      // The same rule as the default back colour tested above, worked out from the colours this
      // computation found: 7, else the lowest one free, else 7 again.
      int back = 7;
      if (used[7]) {
        back = 0;
        while (back < 16 && used[back]) ++back;
        if (back == 16) back = 7;
      }
      EXPECT_EQ(icon.backColour, back);
      // Differences are counted over the whole icon, so a wrong one is reported once and not for
      // up to 1600 cells.
      int wrong = 0;
      for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
          // Cells outside the picture are treated like transparent ones, and both must show the
          // back colour.
          const int colour = x < columns && y < rows ? want[static_cast<std::size_t>(y) * columns + x] : -1;
          wrong += icon.cells[x][y] != (colour < 0 ? back : colour);
        }
      }
      EXPECT_EQ(wrong, 0) << "cells unlike the computation";
      ++converted;
    }
  }
  // Guards against a theme with few or no PNG icons, for which the loops above would check next to
  // nothing and still pass.
  EXPECT_GT(converted, 200);
}

}  // namespace
