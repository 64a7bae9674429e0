// png2tes: which image of an icon file it takes, --scale against tes2png's
// pictures, and --fit.
#include <gtest/gtest.h>

#include "tes2png/tes2png.h"
#include "tests/imageio/png_maker.h"
#include "tests/png2tes/pictures.h"
#include "tests/support/tool_checks.h"

namespace tesserak::testing {
namespace {

TEST(Png2tes, TheImageOfAnIconFile) {
  TempFolder dir;
  const auto pngEntry = [](int side, int colour) {
    IcoImage image{side, side, 32, {}, {}, {}, {}, {}};
    image.png = MakeRgbaPng(side, side, [colour](int, int) { return Colour(colour); });
    return image;
  };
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
    const std::vector<std::string> args = WithOptions({dir / c.file, dir / "out.TES", "--back", "0"}, c.options);
    const RunResult run = Png2tes(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const iconfile::IconImage icon = ReadIcon(dir / "out.TES");
    EXPECT_EQ(icon.cells[0][0], c.colour);
    EXPECT_EQ(icon.cells[c.columns - 1][c.columns - 1], c.colour);
    if (c.columns < 40) {
      EXPECT_EQ(icon.cells[c.columns][0], 0) << "the back colour after the picture";
    }
  }
}

TEST(Png2tes, ScaleUndoesTes2pngCellForCell) {
  struct Case {
    int scale;
    bool transparent;
  };
  TempFolder dir;
  const iconfile::IconCells cells = PatternCells();
  for (const std::int16_t back : {std::int16_t{0}, std::int16_t{7}, std::int16_t{12}}) {
    WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));
    for (const Case c : {Case{1, false}, Case{3, false}, Case{8, false}, Case{2, true}, Case{5, true}}) {
      SCOPED_TRACE("back " + std::to_string(back) + ", scale " + std::to_string(c.scale) + (c.transparent ? ", transparent" : ""));
      std::vector<std::string> render = {dir / "icon.TES", dir / "icon.png", "--scale", std::to_string(c.scale)};
      if (c.transparent) render.push_back("--transparent");
      ASSERT_EQ(RunTool(tes2png::RunTes2png, render).code, 0);
      std::vector<std::string> args = {dir / "icon.png", dir / "back.TES", "--scale", std::to_string(c.scale)};
      // A transparent picture does not say which colour was behind; the
      // editor's own back colour is given back with --back.
      if (c.transparent) args.insert(args.end(), {"--back", std::to_string(back)});
      const RunResult run = Png2tes(args);
      ASSERT_EQ(run.code, 0) << run.err;
      const iconfile::IconImage icon = ReadIcon(dir / "back.TES");
      EXPECT_EQ(icon.cells, cells);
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
  WriteBytes(dir / "square.png", MakeRgbaPng(256, 256, [&](int x, int y) { return Colour(quadrant[y >= 128][x >= 128]); }));
  // 256 x 128: the same shape at 40 x 20.
  WriteBytes(dir / "wide.png", MakeRgbaPng(256, 128, [&](int x, int) { return Colour(x < 128 ? 13 : 11); }));
  // 80 x 80 in 2 x 2 blocks: at the left two white pixels and two nearly
  // transparent black ones (white when weighted by alpha, light grey if not);
  // at the right one white pixel and three black (light grey in linear light,
  // dark grey if averaged as stored).
  WriteBytes(dir / "blocks.png", MakeRgbaPng(80, 80, [](int x, int y) {
    const bool first = (x + y) % 2 == 0;
    if (x < 40) return first ? Colour(15) : Colour(0, 1);
    return x % 2 == 0 && y % 2 == 0 ? Colour(15) : Colour(0);
  }));

  ASSERT_EQ(Png2tes({dir / "square.png", dir / "square.TES", "--fit"}).code, 0);
  const iconfile::IconImage square = ReadIcon(dir / "square.TES");
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(square.cells[x][y], quadrant[y >= 20][x >= 20]) << x << ", " << y;

  ASSERT_EQ(Png2tes({dir / "wide.png", dir / "wide.TES", "--fit"}).code, 0);
  const iconfile::IconImage wide = ReadIcon(dir / "wide.TES");
  EXPECT_EQ(wide.backColour, 7);
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y) ASSERT_EQ(wide.cells[x][y], y >= 20 ? 7 : x < 20 ? 13 : 11) << x << ", " << y;
  }

  ASSERT_EQ(Png2tes({dir / "blocks.png", dir / "blocks.TES", "--fit", "--back", "1"}).code, 0);
  const iconfile::IconImage blocks = ReadIcon(dir / "blocks.TES");
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(blocks.cells[x][y], x < 20 ? 15 : 7) << x << ", " << y;

  // The sizes of other shapes.
  EXPECT_EQ(png2tes::CellSize(256, 256, 1), (std::pair{40, 40}));
  EXPECT_EQ(png2tes::CellSize(300, 100, 1), (std::pair{40, 13}));
  EXPECT_EQ(png2tes::CellSize(1, 16384, 1), (std::pair{1, 40}));
  EXPECT_EQ(png2tes::CellSize(128, 96, 2), (std::pair{40, 30}));
  EXPECT_EQ(png2tes::CellSize(80, 60, 2), (std::pair{40, 30}));
}

}  // namespace
}  // namespace tesserak::testing
