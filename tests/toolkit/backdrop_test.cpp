// The screen backdrop, and saving and restoring screen rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/headless_fixture.h"
#include "toolkit/primitives.h"

namespace tesserak::toolkit {
namespace {

using testing::HeadlessPlatform;

// Whether the tile glyph has a pixel at (x, y) of the band that starts at
// (5, 16) and repeats every 8 pixels both ways.
bool TileBit(std::uint8_t tile, int x, int y) {
  const auto& g = platform::Font8x8()[tile];
  return (g[static_cast<std::size_t>((y - 16) % 8)] & (0x80 >> ((x - 5) % 8))) != 0;
}

TEST(DrawBackdrop, BandCopiesBarsAndLines) {
  struct Case {
    int shade, text, bar;
    std::uint8_t tile;
  };
  for (const Case& c : {Case{2, 7, 1, 177}, Case{1, 14, 4, 176}, Case{3, 10, 13, 178}}) {
    SCOPED_TRACE(::testing::Message() << "shade " << c.shade);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    const int liveBefore = p.liveSavedAreas();
    DrawBackdrop(p, c.shade, c.text, c.bar);

    auto want = [&](int x, int y) {
      const bool edgeLine = (x >= 5 && x <= 635 && (y == 1 || y == 15 || y == 464 || y == 479)) ||
                            ((x == 5 || x == 636) && y >= 1);
      if (edgeLine) return 7;
      if (y == 0 || x < 5) return 0;
      if (x <= 635 && ((y >= 2 && y <= 14) || (y >= 465 && y <= 478))) return c.bar;
      // The band itself runs to the right edge; its 26 copies (at y = 32 + 16k,
      // the last at 432) cover x 5..635 and end with the band's black row 448.
      if (y >= 16 && y <= 31) return TileBit(c.tile, x, y) ? c.text : 0;
      if (y >= 32 && y <= 447 && x <= 635) return TileBit(c.tile, x, 16 + (y - 32) % 16) ? c.text : 0;
      return 0;
    };
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(hp.pixel(x, y), want(x, y)) << "at " << x << "," << y;

    EXPECT_TRUE(hp.allOf(6, 448, 635, 463, 0));
    EXPECT_EQ(p.colour(), 7);
    EXPECT_EQ(p.liveSavedAreas(), liveBefore) << "the band's saved area is freed";
  }
}

// A screen with something different at every pixel of the rectangles used.
void Scribble(platform::Platform& p) {
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) p.plotPixel(x, y, (x * 5 + y * 3 + x / 7) % 16);
}

std::vector<std::uint8_t> Pixels(const HeadlessPlatform& hp) {
  std::vector<std::uint8_t> all;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) all.push_back(static_cast<std::uint8_t>(hp.pixel(x, y)));
  return all;
}

TEST(SavedArea, RoundTripLeavesScreenAndSavedAreasAsBefore) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // A message box, a source-name dialog, a single pixel and the whole screen.
  for (const Case& c :
       {Case{230, 180, 390, 210}, Case{180, 150, 460, 290}, Case{7, 9, 7, 9}, Case{0, 0, 639, 479}}) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    Scribble(p);
    const std::vector<std::uint8_t> before = Pixels(hp);
    const int liveBefore = p.liveSavedAreas();

    auto area = SaveArea(p, c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(area);
    EXPECT_EQ(p.liveSavedAreas(), liveBefore + 1);
    ShadowPanel(p, c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, 7, 0);
    // The shadow falls outside the saved rectangle: clear it the way a dialog's caller would.
    for (int y = c.y1; y <= std::min(c.y2 + 11, 479); ++y)
      for (int x = c.x1; x <= std::min(c.x2 + 11, 639); ++x)
        if (x > c.x2 || y > c.y2) p.plotPixel(x, y, before[static_cast<std::size_t>(y * 640 + x)]);
    RestoreArea(p, c.x1, c.y1, area);
    EXPECT_FALSE(area);
    EXPECT_EQ(p.liveSavedAreas(), liveBefore);
    EXPECT_EQ(Pixels(hp), before);
  }
}

TEST(SavedArea, NestedAreasRestoredInReverseOrder) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  Scribble(p);
  const std::vector<std::uint8_t> before = Pixels(hp);
  auto outer = SaveArea(p, 100, 100, 300, 250);
  FillPanel(p, 100, 100, 200, 150, 9, 0);
  auto inner = SaveArea(p, 150, 120, 350, 200);  // reaches past the outer one
  FillPanel(p, 150, 120, 200, 80, 12, 0);
  EXPECT_EQ(p.liveSavedAreas(), 2);
  RestoreArea(p, 150, 120, inner);
  EXPECT_TRUE(hp.allOf(100, 100, 300, 119, 9));
  EXPECT_EQ(hp.pixel(320, 150), before[150 * 640 + 320]);
  RestoreArea(p, 100, 100, outer);
  EXPECT_EQ(p.liveSavedAreas(), 0);
  EXPECT_EQ(Pixels(hp), before);
}

TEST(SavedArea, PartlyOffScreenAndRestoredElsewhere) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  Scribble(p);
  const std::vector<std::uint8_t> before = Pixels(hp);
  auto area = SaveArea(p, 600, 440, 700, 520);  // past the right and bottom edges
  RestoreArea(p, 600, 440, area);
  EXPECT_EQ(Pixels(hp), before);

  auto corner = SaveArea(p, 0, 0, 19, 9);
  RestoreArea(p, 630, 475, corner);  // only its top-left part lands on screen
  for (int y = 475; y < 480; ++y)
    for (int x = 630; x < 640; ++x)
      ASSERT_EQ(hp.pixel(x, y), before[static_cast<std::size_t>((y - 475) * 640 + x - 630)]);
  EXPECT_EQ(hp.pixel(629, 475), before[475 * 640 + 629]);
  EXPECT_EQ(p.liveSavedAreas(), 0);
}

}  // namespace
}  // namespace tesserak::toolkit
