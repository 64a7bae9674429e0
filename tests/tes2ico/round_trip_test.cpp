// Between our own tools: png2tes reads back every image tes2ico writes, maps
// a standard Windows palette by ico2tes's table, and takes tes2ico's larger
// images from the square they centre the icon in.
#include <gtest/gtest.h>

#include "palette/windows_palette.h"
#include "png2tes/png2tes.h"
#include "tes2ico/tes2ico.h"
#include "tests/support/ico_writer.h"
#include "tests/imageio/png_maker.h"
#include "tests/support/ico_pictures.h"
#include "tests/support/tool_checks.h"

namespace tesserak::testing {
namespace {

// Both tools run inside the test process, so their exit codes and messages come back in a
// RunResult, and files pass between them only by the paths in args.
RunResult Png2tes(const std::vector<std::string>& args) { return RunTool(png2tes::RunPng2tes, args); }
RunResult Tes2ico(const std::vector<std::string>& args) { return RunTool(tes2ico::RunTes2ico, args); }

// 7, or the lowest colour the painted cells do not use.
int ChosenBack(const iconfile::IconImage& icon) {
  // The icon's own back colour is left unmarked even where cells hold it. One colour is therefore
  // free even if the other 15 are all painted, and the loop below finds it as long as backColour
  // lies in 0 to 15.
  bool used[16] = {};
  for (const auto& column : icon.cells)
    for (const int c : column) used[c] = used[c] || c != icon.backColour;
  if (!used[7]) return 7;
  for (int c = 0; c < 16; ++c)
    if (!used[c]) return c;
  return 7;
}

// The cells png2tes must give for image `index` (from 1) of a default
// tes2ico output, with the back colour `back`: the icon itself from every
// image of 40 pixels and more; from the reductions, of a block icon, its
// blocks at 2, 3 or 4 cells in the top-left corner.
iconfile::IconCells ExpectedCells(const iconfile::IconImage& icon, int index, int back) {
  // Slot 0 only makes the index count from 1; the test below passes at least 1. The order must be
  // that of the images in tes2ico's default output.
  const int sides[] = {0, 40, 16, 24, 32, 48, 256};
  const int side = sides[index];
  iconfile::IconCells cells{};
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y) {
      int colour = back;
      if (side >= 40) {
        colour = icon.cells[x][y];
      } else if (x < side && y < side) {
        // A block is 5 cells wide in the icon and side / 8 cells in the reduction. At side 16, x =
        // 5 gives 5 / 2 * 5 = 10, the first cell of the third block.
        colour = icon.cells[x / (side / 8) * 5][y / (side / 8) * 5];
      }
      // Cells in the icon's back colour are transparent in the image, so they come back in
      // whatever back colour the reading run uses.
      cells[x][y] = static_cast<std::int16_t>(colour == icon.backColour ? back : colour);
    }
  }
  return cells;
}

TEST(RoundTrip, Png2tesGivesBackTheIconFromEveryImageTes2icoWrites) {
  TempFolder dir;
  int runs = 0;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const std::int16_t back = static_cast<std::int16_t>((seed * 5) % 16);  // 5, 10, 15, 4, 9, 14
    for (const bool blocks : {false, true}) {
      const iconfile::IconImage icon =
          blocks ? BlockIcon(seed, back) : RandomIcon(seed, back);
      SCOPED_TRACE("seed " + std::to_string(seed) + (blocks ? ", blocks" : ", random"));
      WriteBytes(dir / "icon.TES", iconfile::Serialize(icon.backColour, icon.cells));
      ASSERT_EQ(Tes2ico({dir / "icon.TES", dir / "icon.ico"}).code, 0);
      // Index 0 passes no --index and is held to the same cells as image 1.
      for (int index = 0; index <= 6; ++index) {
        if (!blocks && index >= 2 && index <= 4) continue;  // reduced: see the block icons
        for (const bool giveBack : {true, false}) {
          SCOPED_TRACE("image " + std::to_string(index) + (giveBack ? ", --back" : ""));
          std::vector<std::string> args = {dir / "icon.ico", dir / "back.TES"};
          if (index > 0) args.insert(args.end(), {"--index", std::to_string(index)});  // 0: the one png2tes picks
          if (giveBack) args.insert(args.end(), {"--back", std::to_string(back)});
          const RunResult run = Png2tes(args);
          ASSERT_EQ(run.code, 0) << run.err;
          const iconfile::IconImage again = ReadIcon(dir / "back.TES");
          // Without --back, the full-size images must yield the colour ChosenBack predicts. For
          // the reductions the colour is taken from the result itself, and the cells are then
          // compared on that basis.
          const int wantBack = giveBack ? back : index >= 2 && index <= 4 ? again.backColour : ChosenBack(icon);
          EXPECT_EQ(again.backColour, wantBack);
          ASSERT_EQ(again.cells, ExpectedCells(icon, std::max(index, 1), wantBack));
          // Equal bytes need both every cell and the same back colour, so this holds only with
          // --back given and an image that was not reduced.
          if (giveBack && index != 2 && index != 3 && index != 4) {
            EXPECT_EQ(ReadBytes(dir / "back.TES"), ReadBytes(dir / "icon.TES")) << "the same file";
          }
          ++runs;
        }
      }
    }
  }
  // Random icons run 4 of the 7 indexes and block icons all 7, each with and without --back: 6 *
  // (8 + 14) = 132. The count shows that the skip above leaves out no more than intended.
  EXPECT_EQ(runs, 6 * (2 * 4 + 2 * 7));
}

TEST(RoundTrip, EverySizeFrom40UpGivesBackTheIcon) {
  TempFolder dir;
  const iconfile::IconImage icon = RandomIcon(21, 3);
  WriteBytes(dir / "icon.TES", iconfile::Serialize(icon.backColour, icon.cells));
  const std::vector<int> sides = {40, 41, 64, 79, 80, 100, 128, 199, 255, 256};
  std::string list;
  for (const int side : sides) list += (list.empty() ? "" : ",") + std::to_string(side);
  // No output name is given, so the tool writes its default one, icon.ico beside the input, which
  // the loop then reads.
  ASSERT_EQ(Tes2ico({dir / "icon.TES", "--sizes", list}).code, 0);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(sides[i]);
    // Indexes count from 1 and the classic 40 x 40 image comes first, so sides[0] is image 2. The
    // back colour 3 is the icon's own, which lets the files be compared byte for byte.
    const RunResult run = Png2tes({dir / "icon.ico", dir / "back.TES", "--index", std::to_string(i + 2), "--back", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir / "back.TES"), ReadBytes(dir / "icon.TES"));
  }
}

// One row of the 16 palette indexes, then a row of index 0 under the AND
// mask.
std::vector<std::uint8_t> IndexedIco(int bits, std::vector<Bgra> palette) {
  // The second function is the mask: it makes row 1 transparent, while row 0 shows palette index x
  // at column x.
  IcoImage image{16, 2, bits, std::move(palette), [](int x, int) { return x; }, {}, [](int, int y) { return y == 1; }, {}};
  return BuildIco({image});
}

// A PNG of the same picture, opaque: palette entries, or the entries' colours.
std::vector<std::uint8_t> IndexedPng(const std::vector<Bgra>& palette, bool asPalette) {
  PngLayout layout;
  layout.width = 16;
  layout.height = 2;
  if (asPalette) {
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    for (const Bgra& c : palette) layout.palette.push_back({c.red, c.green, c.blue});
    layout.samples = [](int x, int y) { return std::vector<unsigned>{y == 1 ? 0u : unsigned(x)}; };
  } else {
    // The palette is captured by reference, which holds because MakePng has finished with the
    // function before this one returns.
    layout.samples = [&palette](int x, int y) {
      const Bgra c = palette[static_cast<std::size_t>(y == 1 ? 0 : x)];
      return std::vector<unsigned>{c.red, c.green, c.blue, 255u};
    };
  }
  return MakePng(layout);
}

TEST(Png2tesWindowsPalette, AStandardPaletteMapsByIndexThroughIco2tesTable) {
  // Each variant changes one thing about the standard palette: the order of 7 and 8, one colour
  // value, the number of entries, or the reserved bytes. Only the swap and the reserved bytes may
  // still lead to a direct map.
  const std::vector<Bgra> standard = StandardPalette();
  std::vector<Bgra> swapped = standard;
  std::swap(swapped[7], swapped[8]);
  std::vector<Bgra> nearlyStandard = standard;
  nearlyStandard[3].red = 129;
  std::vector<Bgra> seventeen = standard;
  seventeen.push_back({1, 2, 3, 0});
  std::vector<Bgra> withReserved = standard;
  for (Bgra& c : withReserved) c.reserved = 0xFF;

  const auto& mapA = palette::kDirectMapA;
  const auto& mapB = palette::kDirectMapB;
  // What today's nearest colour makes of the standard entries.
  const std::vector<int> nearest = {0, 4, 2, 6, 1, 5, 3, 7, 7, 4, 2, 14, 1, 13, 11, 15};
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    std::vector<std::string> options;
    std::vector<int> colours;  // of cells 0..15 of row 0
  };
  const Case cases[] = {
      {"4-bit ICO, standard palette", IndexedIco(4, standard), {}, {mapA.begin(), mapA.end()}},
      {"4-bit ICO, 7 and 8 swapped", IndexedIco(4, swapped), {}, {mapB.begin(), mapB.end()}},
      {"4-bit ICO, reserved bytes set", IndexedIco(4, withReserved), {}, {mapA.begin(), mapA.end()}},
      {"4-bit ICO, one entry off by one", IndexedIco(4, nearlyStandard), {}, nearest},
      {"4-bit ICO, standard, dithered", IndexedIco(4, standard), {"--dither"}, {mapA.begin(), mapA.end()}},
      {"8-bit ICO, 256 entries", IndexedIco(8, standard), {}, nearest},
      {"8-bit PNG, standard palette", IndexedPng(standard, true), {}, {mapA.begin(), mapA.end()}},
      {"8-bit PNG, 7 and 8 swapped", IndexedPng(swapped, true), {}, {mapB.begin(), mapB.end()}},
      {"8-bit PNG, 17 entries", IndexedPng(seventeen, true), {}, nearest},
      {"RGBA PNG of the same colours", IndexedPng(standard, false), {}, nearest},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "in", c.file);
    // Back colour 8 tells the transparent row of an ICO from the black row of a PNG, which gives
    // 0.
    const std::vector<std::string> args = WithOptions({dir / "in", dir / "out.TES", "--back", "8"}, c.options);
    const RunResult run = Png2tes(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const iconfile::IconImage icon = ReadIcon(dir / "out.TES");
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(icon.cells[x][0], c.colours[static_cast<std::size_t>(x)]) << "index " << x;
      // An ICO file begins with a zero byte and a PNG file with 0x89, so the first byte tells
      // which kind the case holds.
      EXPECT_EQ(icon.cells[x][1], c.file[0] == 0 ? 8 : 0) << "transparent under the mask, black in the PNG";
    }
  }

  // Scaled down, the mapped colours are what is averaged.
  IcoImage blocks{32, 32, 4, standard, [](int x, int y) { return (x / 2 + y / 2 * 16) % 16; }, {}, {}, {}};
  // The term y / 2 * 16 vanishes modulo 16, so the index is x / 2 % 16 and every 2 x 2 block has
  // one colour. Averaging at scale 2 must then leave index x in cell x of row 0.
  WriteBytes(dir / "blocks.ico", BuildIco({blocks}));
  ASSERT_EQ(Png2tes({dir / "blocks.ico", dir / "out.TES", "--scale", "2"}).code, 0);
  const iconfile::IconImage scaled = ReadIcon(dir / "out.TES");
  for (int x = 0; x < 16; ++x) EXPECT_EQ(scaled.cells[x][0], mapA[static_cast<std::size_t>(x)]) << "index " << x;
}

// A side x side picture: opaque colour (x + y) % 16 inside the square of
// `inner` pixels at (left, top), clear around it but for `stray`.
imageio::Picture Framed(int width, int height, int inner, int left, int top, int strayX = -1, std::uint8_t strayAlpha = 0) {
  imageio::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + inner && y >= top && y < top + inner;
      // A stray pixel can lie only in row 0, and the default strayX of -1 matches no column.
      const std::uint8_t alpha = inside ? 255 : x == strayX && y == 0 ? strayAlpha : 0;
      // Red changes by a step with each pixel across or down, so a square cut out one column or
      // row off would not match.
      picture.rgba.insert(picture.rgba.end(), {std::uint8_t((x + y) % 16 * 16), 0, 0, alpha});
    }
  }
  return picture;
}

TEST(Png2tesCentredIcon, TheSquareTes2icoCentresTheIconInIsReadAtItsScale) {
  struct Case {
    std::string name;
    imageio::Picture picture;
    int side;  // of the square found; 0: none
    int left, top;
  };
  // The squares found have a side that is a multiple of 40, with the margin halved and rounded
  // down: 256 gives 240 at (256 - 240) / 2 = 8, and 57 gives 40 at 17 / 2 = 8 with 9 pixels left
  // on the far sides. Any alpha above 0 in the margin, even 1, rules the square out.
  const Case cases[] = {
      {"48, 4 around", Framed(48, 48, 40, 4, 4), 40, 4, 4},
      {"256, 8 around", Framed(256, 256, 240, 8, 8), 240, 8, 8},
      {"57, the odd pixel right and below", Framed(57, 57, 40, 8, 8), 40, 8, 8},
      {"41, the margin right and below", Framed(41, 41, 40, 0, 0), 40, 0, 0},
      {"48 x 100, 40 x 40 in the middle", Framed(48, 100, 40, 4, 30), 40, 4, 30},
      {"48, a stray pixel in the margin", Framed(48, 48, 40, 4, 4, 1, 255), 0, 0, 0},
      {"48, a stray alpha of 1", Framed(48, 48, 40, 4, 4, 46, 1), 0, 0, 0},
      {"48, the square off centre", Framed(48, 48, 40, 5, 4), 0, 0, 0},
      {"40: nothing to take", Framed(40, 40, 40, 0, 0), 0, 0, 0},
      {"100 x 30: no square of 40", Framed(100, 30, 20, 40, 5), 0, 0, 0},
      {"257: larger than an icon image", Framed(257, 257, 240, 8, 8), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto square = png2tes::CentredIcon(c.picture);
    ASSERT_EQ(square.has_value(), c.side > 0);
    // A case with side 0 ends here, since there is no square to compare.
    if (!square) continue;
    ASSERT_EQ(square->width, c.side);
    ASSERT_EQ(square->height, c.side);
    // A sample is enough as the colours repeat along a regular pattern: for side 240 it checks 35
    // * 48 = 1680 pixels instead of 57600.
    for (int y = 0; y < c.side; y += 7) {
      for (int x = 0; x < c.side; x += 5) {
        ASSERT_EQ(PixelAt(*square, x, y), PixelAt(c.picture, x + c.left, y + c.top));
      }
    }
  }

  // The run: a framed PNG converts where a stray pixel makes it too large,
  // as before; --fit still reduces the whole picture.
  TempFolder dir;
  const auto png = [](const imageio::Picture& p) {
    return MakeRgbaPng(p.width, p.height, [&p](int x, int y) {
      const auto rgba = PixelAt(p, x, y);
      return std::vector<unsigned>{unsigned(rgba[0]), unsigned(rgba[1]), unsigned(rgba[2]), unsigned(rgba[3])};
    });
  };
  WriteBytes(dir / "framed.png", png(Framed(48, 48, 40, 4, 4)));
  WriteBytes(dir / "stray.png", png(Framed(48, 48, 40, 4, 4, 1, 255)));
  const RunResult framed = Png2tes({dir / "framed.png", dir / "framed.TES"});
  ASSERT_EQ(framed.code, 0) << framed.err;
  // Cell (39, 39) comes from source pixel (43, 43), the last one inside the frame, so it is
  // painted only if the square was taken at its full size.
  EXPECT_NE(ReadIcon(dir / "framed.TES").cells[39][39], ReadIcon(dir / "framed.TES").backColour) << "all 40 x 40 painted";
  // The stray pixel leaves no centred square, so the whole 48 x 48 picture is measured against the
  // 40 x 40 cells and refused.
  const RunResult stray = Png2tes({dir / "stray.png", dir / "stray.TES"});
  EXPECT_EQ(stray.code, 5);
  EXPECT_EQ(stray.err, "png2tes: " + (dir / "stray.png") +
                           " is 48 x 48 pixels, larger than the 40 x 40 cells of an icon; use --fit to reduce it\n");
  // Reducing 48 to 40 makes a cell 1.2 pixels wide, so cell (1, 1) covers pixels 1.2 to 2.4 of the
  // 4-pixel margin and takes back colour 0. Had the square been cut out first, it would hold the
  // opaque pixel (5, 5).
  const RunResult fit = Png2tes({dir / "framed.png", dir / "fit.TES", "--fit", "--back", "0"});
  ASSERT_EQ(fit.code, 0) << fit.err;
  EXPECT_EQ(ReadIcon(dir / "fit.TES").cells[1][1], 0) << "the margin, reduced, is still there";
}

}  // namespace
}  // namespace tesserak::testing
