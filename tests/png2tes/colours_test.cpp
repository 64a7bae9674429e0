// png2tes: the nearest colour, the back colour, the cells a picture gives,
// and dithering.
#include <gtest/gtest.h>

#include <set>

#include "png2tes/cells.h"
#include "tests/imageio/png_maker.h"
#include "tests/png2tes/pictures.h"
#include "tests/support/tool_checks.h"

namespace tesserak::testing {
namespace {

TEST(Png2tesColours, NearestColourAtTheBoundariesAndTies) {
  struct Case {
    int r, g, b, colour;
  };
  // Distances are plain RGB ones and a tie goes to the lower number. For the greys, 127 is 42 from
  // 85 and 43 from 170, so it becomes 8; 128 is the other way round and becomes 7.
  const Case cases[] = {
      {85, 0, 0, 0},        // halfway between black and red: the lower number
      {86, 0, 0, 4},        {0, 85, 0, 0},         {0, 170, 85, 2},   // green or cyan: green
      {85, 85, 170, 8},     // dark grey or light blue: dark grey
      {255, 255, 170, 14},  // yellow or white: yellow
      {127, 127, 127, 8},   {128, 128, 128, 7},    // the grey boundary
      {170, 42, 0, 4},      {170, 43, 0, 6},       // red or brown
      {0, 0, 0, 0},         {255, 255, 255, 15},   {170, 85, 0, 6},   {200, 30, 220, 5},
  };
  // The test's own Nearest must pass the same hand-worked rows, because the cube below and the
  // other tests here use it as their reference.
  for (const Case& c : cases) {
    EXPECT_EQ(png2tes::NearestColour(c.r, c.g, c.b), c.colour) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(Nearest(c.r, c.g, c.b), c.colour) << "the test's own search, " << c.r << "," << c.g << "," << c.b;
  }
  // Each of the 16 colours must map to itself. The steps of 5, 3 and 17 in the cube below all
  // divide 255, so both ends of each channel are among the samples.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(png2tes::NearestColour(kColours[c][0], kColours[c][1], kColours[c][2]), c);
  // The whole cube, sampled.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 17) ASSERT_EQ(png2tes::NearestColour(r, g, b), Nearest(r, g, b)) << r << "," << g << "," << b;
}

// The rule the rows pin down: 7 if the picture does not use it, else the lowest unused colour, and
// 7 again when all 16 are used.
TEST(Png2tesColours, DefaultBackColour) {
  struct Case {
    std::vector<int> used;
    int back;
  };
  std::vector<int> all(16);
  for (int c = 0; c < 16; ++c) all[c] = c;
  std::vector<int> allButNine = all;
  // Each value equals its index here, so this removes colour 9 and leaves it as the only free one.
  allButNine.erase(allButNine.begin() + 9);
  const Case cases[] = {
      {{}, 7}, {{3, 12}, 7}, {{7}, 0}, {{0, 7}, 1}, {{0, 1, 2, 3, 4, 5, 6, 7}, 8}, {allButNine, 9}, {all, 7},
  };
  for (const Case& c : cases) {
    // The width is one more than the colours given, since the transparent pixel pushed next fills
    // the last place. With no colours the grid is that one pixel.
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
    // The first match wins, so the diagonal stays transparent. The two corner pixels carry colour
    // 3 instead of 9 and 10, on either side of the alpha limit.
    if (x == y) return Colour(7, 0);
    if (x == 9 && y == 0) return Colour(3, 127);
    if (x == 9 && y == 1) return Colour(3, 128);
    return Colour((x + y) % 16);
  };
  WriteBytes(dir / "pic.png", MakeRgbaPng(10, 6, picture));
  std::set<int> used;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      if (picture(x, y)[3] >= 128) used.insert(Nearest(int(picture(x, y)[0]), int(picture(x, y)[1]), int(picture(x, y)[2])));
  // Worked out as the program should do it. Pixels such as (7, 0) use 7, and x + y is 0 only at
  // the transparent (0, 0), so the default comes out as 0. The search ends because x + y never
  // exceeds 14, which leaves 15 free.
  int defaultBack = 7;
  if (used.count(7)) {
    defaultBack = 0;
    while (used.count(defaultBack)) ++defaultBack;
  }

  struct Case {
    std::vector<std::string> options;
    int back;
  };
  // Both ways of giving an option value are tried, with back colours the picture itself uses. The
  // row without options must stay last: its out.TES is compared with the default-named file after
  // the loop.
  const Case cases[] = {{{"--back", "3"}, 3}, {{"--back=7", "--dither"}, 7}, {{}, defaultBack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const std::vector<std::string> args = WithOptions({dir / "pic.png", dir / "out.TES"}, c.options);
    const RunResult run = Png2tes(args);
    ASSERT_EQ(run.code, 0) << run.err;
    // A successful run prints nothing on either stream.
    EXPECT_EQ(run.out + run.err, "");
    const iconfile::IconImage icon = ReadIcon(dir / "out.TES");
    EXPECT_EQ(icon.backColour, c.back);
    for (int x = 0; x < 40; ++x) {
      for (int y = 0; y < 40; ++y) {
        const bool inside = x < 10 && y < 6;
        // Cells beyond the 10 x 6 picture are treated as transparent pixels, so they too must hold
        // the back colour; the picture sits at the top left.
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
  // The dot in the folder's name must not be taken for the start of an extension.
  EXPECT_EQ(png2tes::DefaultOutputName("a.dir/x"), "a.dir/x.TES");
}


TEST(Png2tes, DitherKeepsTheBrightnessOfAGreyRamp) {
  TempFolder dir;
  // Integer steps from 0 at x = 0 to exactly 255 at x = 39, so the ramp runs from black to white.
  const auto grey = [](int x) { return static_cast<unsigned>(x * 255 / 39); };
  WriteBytes(dir / "ramp.png", MakeRgbaPng(40, 40, [&](int x, int) { return Pixel{grey(x), grey(x), grey(x), 255}; }));
  // The sum of linear light over the 1600 pixels, each column counting 40 times.
  double ramp = 0;
  for (int x = 0; x < 40; ++x) ramp += 40 * LinearLuminance(int(grey(x)), int(grey(x)), int(grey(x)));
  // Returns a sum over the icon's 1600 cells, not divided by their number. The ramp is summed over
  // as many pixels, so the ratio equals that of the means.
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
  // Without this check the one above could pass with an option that did nothing; it shows that the
  // ramp tells the two conversions apart.
  EXPECT_GT(std::abs(meanOf("plain.TES") / ramp - 1.0), 0.05) << "the plain colours are further off";

  // A picture in the editor's colours dithers to itself.
  WriteBytes(dir / "exact.png", MakeRgbaPng(40, 40, [](int x, int y) { return Colour((x * 3 + y) % 16, x == y ? 0 : 255); }));
  // Pixels that match a colour exactly leave no error to spread, so the files must agree byte for
  // byte, transparent diagonal included.
  ASSERT_EQ(Png2tes({dir / "exact.png", dir / "exact-d.TES", "--dither"}).code, 0);
  ASSERT_EQ(Png2tes({dir / "exact.png", dir / "exact-p.TES"}).code, 0);
  EXPECT_EQ(ReadBytes(dir / "exact-d.TES"), ReadBytes(dir / "exact-p.TES"));
}

}  // namespace
}  // namespace tesserak::testing
