/*
 * Checks the decoder that turns icon file bytes into a 40 x 40 grid of colour numbers.
 * DescribeImage reads an image's entry and bitmap header, IsSupported judges the result, and
 * DecodeImage takes the same bytes plus that description and fills the cells. Colours come from
 * direct maps when the palette is a recognised one, and otherwise from a reduction of red, green
 * and blue, which is compared here with an independent formula. Files are built in memory, then
 * cut or altered to test refusals.
 */
#include "ico2tes/ico_decoder.h"

#include <gtest/gtest.h>

#include "tests/support/ico_writer.h"

namespace tesserak::ico2tes {
namespace {

using testing::Bgra;
using testing::BuildIco;
using testing::IcoImage;
using testing::StandardPalette;

// What the reduction gives, in closed form.
int ExpectedColour(int red, int green, int blue) {
  // Red and green each have one threshold, blue has four levels. For 128, 128, 128 the sum is 4 +
  // 2 + 1 = 7, and for 64, 64, 64 only the blue term 8 remains.
  const int blueTerm = blue < 48 ? 0 : blue <= 127 ? 8 : blue <= 207 ? 1 : 9;
  return (red >= 128 ? 4 : 0) + (green >= 128 ? 2 : 0) + blueTerm;
}

// EXPECT is used because ASSERT cannot return from a function with a result. After a failure blank
// cells come back, so the calling test goes on without dereferencing an empty optional.
iconfile::IconCells Decode(const std::vector<std::uint8_t>& file, std::uint32_t index = 1) {
  const auto image = DescribeImage(file, index);
  EXPECT_TRUE(image);
  if (!image) return {};
  const auto cells = DecodeImage(file, *image);
  EXPECT_TRUE(cells);
  return cells.value_or(iconfile::IconCells{});
}

// A 256-entry palette in which entry i reduces to colour i % 16.
std::vector<Bgra> SixteenColourGreyless() {
  std::vector<Bgra> palette(256);
  for (int i = 0; i < 256; ++i) {
    const int c = i % 16;
    // One value from each blue level, giving 0, 1, 8 and 9 in this order.
    const std::uint8_t blues[] = {0, 160, 64, 255};
    const int blueIndex = (c & 8 ? 2 : 0) + (c & 1 ? 1 : 0);  // 0, 1 -> 160, 8 -> 64, 9 -> 255
    // The order is blue, green, red, reserved. Entry 13 is 8 + 4 + 1: blue 255 gives 9, green 20
    // gives 0 and red 130 gives 4, which adds up to 13. Red 127 and 130 lie close to the threshold
    // of 128.
    palette[i] = {blues[blueIndex], static_cast<std::uint8_t>(c & 2 ? 200 : 20), static_cast<std::uint8_t>(c & 4 ? 130 : 127), 0};
  }
  return palette;
}

TEST(QuantiseComponent, Boundaries) {
  // Inputs run from 0 to 63 and snap to four levels 21 apart. The steps at 12, 32 and 52 are a
  // quarter of the blue limits 48, 128 and 208 in ExpectedColour.
  const std::pair<int, int> cases[] = {{0, 0}, {11, 0}, {12, 21}, {31, 21}, {32, 42}, {51, 42}, {52, 63}, {63, 63}};
  for (auto [in, out] : cases) EXPECT_EQ(QuantiseComponent(in), out) << in;
}

TEST(ColourFromRgb, TabledExamples) {
  struct Case {
    int r, g, b, colour;
  };
  // The triple 127, 127, 47 lies just below the lowest threshold of each component and so stays 0.
  // The last row steps across the blue limits one value at a time.
  const Case cases[] = {
      {255, 0, 0, 4},     {255, 255, 0, 6},   {128, 128, 128, 7}, {64, 64, 64, 8},   {255, 255, 255, 15},
      {0, 0, 255, 9},     {0, 255, 255, 11},  {192, 192, 192, 7}, {0, 0, 0, 0},      {127, 127, 47, 0},
      {0, 0, 48, 8},      {0, 0, 127, 8},     {0, 0, 128, 1},     {0, 0, 207, 1},    {0, 0, 208, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourFromRgb(c.r, c.g, c.b), c.colour) << c.r << "," << c.g << "," << c.b;
}

TEST(ColourFromRgb, AgreesWithTheClosedFormEverywhere) {
  for (int r = 0; r < 256; r += 1) {
    // Green is sampled in steps of 3 to save time, so 127 and 128 are skipped here; the table
    // above covers both. ASSERT stops at the first mismatch instead of reporting millions.
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; ++b) ASSERT_EQ(ColourFromRgb(r, g, b), ExpectedColour(r, g, b)) << r << "," << g << "," << b;
    }
  }
}

TEST(DecodeImage, StandardPalettesUseTheDirectMaps) {
  IcoImage image{32, 32, 4, StandardPalette(), [](int x, int y) { return (x + y) % 16; }};
  // The map exchanges the 1 and 4 bits of the index and keeps the others: 9 is 8 + 1 and becomes 8
  // + 4 = 12, while 7 and 8 stay as they are.
  const int mapA[] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const iconfile::IconCells a = Decode(BuildIco({image}));
  for (int x = 0; x < 32; ++x) {
    for (int y = 0; y < 32; ++y) ASSERT_EQ(a[x][y], mapA[(x + y) % 16]) << x << "," << y;
  }
  EXPECT_EQ(a[9][0], 12);
  EXPECT_EQ(a[12][0], 9);
  EXPECT_EQ(a[7][0], 7);

  // Reserved bytes are not compared.
  IcoImage reserved = image;
  for (Bgra& entry : reserved.palette) entry.reserved = 0xAB;
  EXPECT_EQ(Decode(BuildIco({reserved})), a);

  // Grey entries swapped: map B.
  IcoImage swapped = image;
  // Only these two entries trade places, so the decoder must still recognise the palette and give
  // 8 for index 7 and 7 for index 8, with 9 still becoming 12.
  std::swap(swapped.palette[7], swapped.palette[8]);
  const iconfile::IconCells b = Decode(BuildIco({swapped}));
  EXPECT_EQ(b[7][0], 8);
  EXPECT_EQ(b[8][0], 7);
  EXPECT_EQ(b[9][0], 12);

  // One entry off: every pixel goes through the reduction.
  IcoImage foreign = image;
  // A difference of one in a single entry is enough to leave the direct maps for the whole
  // palette: index 9 then gives 4 where map A gave 12.
  foreign.palette[15].red = 254;
  const iconfile::IconCells reduced = Decode(BuildIco({foreign}));
  for (int i = 0; i < 16; ++i) {
    const Bgra& entry = foreign.palette[i];
    EXPECT_EQ(reduced[i][0], ExpectedColour(entry.red, entry.green, entry.blue)) << i;
  }
  EXPECT_EQ(reduced[9][0], 4);    // 255, 0, 0
  EXPECT_EQ(reduced[11][0], 6);   // 255, 255, 0
  EXPECT_EQ(reduced[8][0], 7);    // 128, 128, 128
}

// Sizes and depths: every pixel lands the right way up in the top-left
// corner, also for widths whose rows carry padding, and nothing else is set.
TEST(DecodeImage, PlacesEveryColumnOfEveryWidth) {
  struct Case {
    int width, height, bits;
  };
  // At 4 bits, 20 pixels fill 10 bytes and are padded to 12; at 8 bits, 33 become 36. Odd widths
  // at 4 bits also end in half a byte.
  const Case cases[] = {{16, 16, 4}, {15, 15, 4}, {20, 20, 4}, {1, 1, 4}, {3, 7, 4}, {40, 40, 4},
                        {16, 16, 8}, {15, 9, 8},  {20, 20, 8}, {1, 5, 8}, {40, 40, 8}, {33, 2, 8}};
  // Column and row carry different weights, 5 for cell 1,0 but 3 for cell 0,1, so a swapped axis
  // or a flipped image gives other colours.
  const auto pattern = [](int x, int y) { return (x * 5 + y * 3 + x * y) % 16; };
  for (const Case& c : cases) {
    IcoImage image{c.width, c.height, c.bits, {}, pattern};
    if (c.bits == 4) {
      image.palette = SixteenColourGreyless();
      image.palette.resize(16);
    } else {
      image.palette = SixteenColourGreyless();
      // The added multiple of 16 reaches the upper palette entries without changing the expected
      // colour: at 1,0 the index is 5 + 16 = 21, which still reduces to 5.
      image.pixel = [](int x, int y) { return (x * 5 + y * 3 + x * y) % 16 + 16 * ((x + y) % 16); };
    }
    const iconfile::IconCells cells = Decode(BuildIco({image}));
    for (int x = 0; x < 40; ++x) {
      for (int y = 0; y < 40; ++y) {
        const int expected = (x < c.width && y < c.height) ? pattern(x, y) : 0;
        ASSERT_EQ(cells[x][y], expected) << c.width << "x" << c.height << "@" << c.bits << " cell " << x << "," << y;
      }
    }
  }
}

TEST(DescribeImage, ReadsEntryAndBitmapHeader) {
  const std::vector<std::uint8_t> file =
      BuildIco({IcoImage{16, 16, 4, StandardPalette(), {}}, IcoImage{32, 24, 8, {}, {}}, IcoImage{48, 48, 32, {}, {}}});
  const auto second = DescribeImage(file, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, 32);
  EXPECT_EQ(second->height, 24);
  EXPECT_EQ(second->bitCount, 8);
  EXPECT_TRUE(IsSupported(*second));
  // The third image is described although its size and depth are unsupported; reading and judging
  // are separate steps.
  EXPECT_FALSE(IsSupported(*DescribeImage(file, 3)));
  EXPECT_FALSE(DescribeImage(file, 4));  // the entry lies in the first bitmap: its offset is past the end
  // Indices start at 1, so 0 has no entry, and the largest 32-bit index must be refused as well.
  EXPECT_FALSE(DescribeImage(file, 0));
  EXPECT_FALSE(DescribeImage(file, 0xFFFFFFFF));

  ImageDescription sizes{};
  sizes.bitCount = 4;
  // The depth is fixed at a supported 4 bits so that size alone decides. 40 is the last accepted
  // value, and 0 is refused in either direction.
  for (auto [w, h, ok] : {std::tuple{40, 40, true}, {41, 40, false}, {40, 41, false}, {0, 16, false}, {16, 0, false}}) {
    sizes.width = static_cast<std::uint8_t>(w);
    sizes.height = static_cast<std::uint8_t>(h);
    EXPECT_EQ(IsSupported(sizes), ok) << w << "x" << h;
  }
}

TEST(DecodeImage, RefusesBlocksTheFileCannotSupply) {
  const std::vector<std::uint8_t> whole = BuildIco({IcoImage{15, 15, 4, StandardPalette(), [](int, int) { return 3; }}});
  // The description comes from the whole file and is reused for the shortened ones, so the
  // refusals below test DecodeImage's own length checks.
  const auto image = DescribeImage(whole, 1);
  ASSERT_TRUE(image);
  // 15 rows of 8 bytes make 120, so the pixels end at byte 246. Without padding to whole bytes per
  // row, 113 bytes would seem to do.
  const std::size_t pixelsEnd = 6 + 16 + 40 + 64 + testing::RowStride(15, 4) * 15;
  EXPECT_TRUE(DecodeImage(std::span(whole.data(), pixelsEnd), *image));  // the mask is not needed
  EXPECT_FALSE(DecodeImage(std::span(whole.data(), pixelsEnd - 1), *image));
  EXPECT_FALSE(DecodeImage(std::span(whole.data(), 6 + 16 + 40 + 63), *image));  // palette cut
  // The unpadded block size is not enough: rows are read with their padding.
  EXPECT_FALSE(DecodeImage(std::span(whole.data(), 6 + 16 + 40 + 64 + 15 * 15 / 2 + 1), *image));

  std::vector<std::uint8_t> pastEnd = whole;
  pastEnd[6 + 12] = 0xF0;  // image offset far beyond the file
  // The highest byte of the offset: it makes the value larger than 4 thousand million, which would
  // be negative if read as a signed 32-bit number.
  pastEnd[6 + 15] = 0xFF;
  EXPECT_FALSE(DescribeImage(pastEnd, 1));
  // The file header has six bytes, so five must be refused.
  EXPECT_FALSE(ReadIcoHeader(std::span(whole.data(), 5)));
}

}  // namespace
}  // namespace tesserak::ico2tes
