// The graphics operations of the platform: graphics mode, lines and bars with
// both edges included, text, saved images, and clipping at the screen edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace tesserak::platform {
namespace {

using testing::HeadlessPlatform;

// Draws on a headless platform and reads the pixels back to check graphics mode, lines, bars,
// text, images, damage and clipping. Most tests start a fresh platform, enter graphics mode, set a
// background and colours, draw, and then count or compare pixels over the whole screen, so that
// stray pixels show up as well as missing ones. Rectangles include both corners throughout: the
// full screen is 0,0 to 639,479. The clipping tests share one list of drawings and one prepared
// screen, and compare a drawing at an edge with the same drawing made at the centre.
constexpr std::array<std::uint8_t, 8> kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(GraphicsMode, StartsBlackInFontZeroAndRestartsClean) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  EXPECT_EQ(p.lastError(), graphics_error::kOk);
  EXPECT_TRUE(p.inGraphicsMode());
  EXPECT_TRUE(hp.allOf(0, 0, 639, 479, 0));
  EXPECT_EQ(p.textFont(), 0);

  // Disturbs the pixels, the text style and colour register 0, so that the restart below has
  // something to reset. The single data byte also leaves a register triple unfinished.
  hp.fillScreen(9);
  p.setTextStyle(2, 0, 2);
  p.portOut(kDacWriteIndexPort, 0);
  p.portOut(kDacDataPort, 63);
  // Enters again without leaving first; a second entry must succeed and reset everything.
  p.enterGraphicsMode(display::kVga, display::kVgaHi, " ");
  EXPECT_EQ(p.lastError(), graphics_error::kOk);
  EXPECT_TRUE(hp.allOf(0, 0, 639, 479, 0));
  EXPECT_EQ(p.textFont(), 0);
  EXPECT_EQ(p.textSize(), 0);
  // Drawing colour 0 shows through register 0, whose red was set to 63 above.
  EXPECT_EQ(p.dac().colour6(0), (Rgb{0, 0, 0}));

  p.leaveGraphicsMode();
  EXPECT_FALSE(p.inGraphicsMode());
  EXPECT_FALSE(hp.script().isOpen());
}

TEST(GraphicsMode, FailureGivesNegativeCodeAndReadableText) {
  HeadlessBackend::Options options;
  options.failOpen = true;
  options.failReason = "no display";
  HeadlessPlatform hp(options);
  Platform& p = hp.platform();
  p.enterGraphicsMode(display::kVga, display::kVgaHi, " ");
  EXPECT_LT(p.lastError(), 0);
  // The error text must carry the backend's own reason and stay on one line.
  const std::string text = p.errorText(p.lastError());
  EXPECT_NE(text.find("no display"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_FALSE(p.inGraphicsMode());
}

TEST(GraphicsMode, SmallFontOnlyAfterRegistration) {
  HeadlessPlatform hp;
  Platform& p = hp.platform();
  p.enterGraphicsMode(display::kVga, display::kVgaHi, " ");
  // Asking for font 2 before it is registered is not fatal: the text font stays 0.
  p.setTextStyle(2, 0, 0);
  EXPECT_EQ(p.textFont(), 0);
  EXPECT_GE(p.registerFont(Font::kSmall), 0);
  p.setTextStyle(2, 0, 2);
  EXPECT_EQ(p.textFont(), 2);
  EXPECT_EQ(p.textSize(), 2);
}

// The two ends in drawing order. A line and its reverse are separate cases, since both directions
// must cover both ends.
struct LineCase {
  int x1, y1, x2, y2;
};

// Every line covers both ends, one pixel per step along its longer axis, and
// nothing outside its bounding box; it replaces what was there.
TEST(Line, BothEndsIncluded) {
  const std::vector<LineCase> cases = {
      {100, 100, 100, 100},                       // a point
      {10, 50, 200, 50},                          // horizontal, both directions
      {200, 60, 10, 60},    {300, 10, 300, 300},  // vertical, both directions
      {310, 300, 310, 10},  {20, 20, 120, 120},   // diagonal
      {120, 220, 20, 120},  {50, 400, 250, 430},  // shallow
      {400, 50, 430, 250},  {600, 10, 500, 200},  // steep, leftwards
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    HeadlessPlatform hp;
    hp.enterGraphics();
    // Colour 0 over a background of 9 tells replacing from combining: an OR or XOR with 0 would
    // leave the 9 in place.
    hp.fillScreen(9);
    hp.platform().setColour(0);
    hp.platform().line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(hp.pixel(c.x1, c.y1), 0);
    EXPECT_EQ(hp.pixel(c.x2, c.y2), 0);
    // One pixel for each step of the longer axis, plus the starting one: 50,400 to 250,430 gives
    // max(200, 30) + 1 = 201, and a single point gives 1.
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
    EXPECT_EQ(hp.count(0, 0, 639, 479, 0), steps);
    // The count alone would accept the right number of pixels in the wrong place; the bounding box
    // ties them to the two ends.
    const Rect box = hp.bounds(0, 0, 639, 479, 0);
    EXPECT_EQ(box.x1, std::min(c.x1, c.x2));
    EXPECT_EQ(box.x2, std::max(c.x1, c.x2));
    EXPECT_EQ(box.y1, std::min(c.y1, c.y2));
    EXPECT_EQ(box.y2, std::max(c.y1, c.y2));
  }
}

TEST(Bar, FillsEveryPixelOfBothEdgesInTheFillColour) {
  struct BarCase {
    int x1, y1, x2, y2;
  };
  for (const BarCase& c :
       std::vector<BarCase>{{10, 20, 30, 25}, {30, 25, 10, 20}, {7, 7, 7, 7}, {0, 0, 639, 479}}) {
    HeadlessPlatform hp;
    hp.enterGraphics();
    Platform& p = hp.platform();
    // The drawing colour differs from the fill colour, so an outline drawn in it would lower the
    // count of 5 below.
    p.setColour(12);
    p.setFillPattern(kSolid, 5);
    p.bar(c.x1, c.y1, c.x2, c.y2);
    // Corners may come in either order, so 30,25 to 10,20 must fill the same 21 by 6 = 126 pixels
    // as its reverse.
    const int x1 = std::min(c.x1, c.x2), x2 = std::max(c.x1, c.x2);
    const int y1 = std::min(c.y1, c.y2), y2 = std::max(c.y1, c.y2);
    EXPECT_TRUE(hp.allOf(x1, y1, x2, y2, 5));
    EXPECT_EQ(hp.count(0, 0, 639, 479, 5), (x2 - x1 + 1) * (y2 - y1 + 1)) << "no outline, nothing outside";
    EXPECT_EQ(p.colour(), 12);
  }
}

TEST(Pixels, PlotKeepsTheDrawingColourAndTextDrawsOnlyGlyphPixels) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  hp.fillScreen(3);
  p.setColour(14);
  p.plotPixel(5, 6, 4);
  EXPECT_EQ(hp.pixel(5, 6), 4);
  EXPECT_EQ(p.colour(), 14);

  // Three cells of 8 pixels, starting at x = 100, 108 and 116: a letter, a full block and a blank.
  p.writeText(100, 100, "A\xDB ");
  EXPECT_TRUE(hp.cellShows(100, 100, 'A', 14, 3));
  EXPECT_TRUE(hp.allOf(108, 100, 115, 107, 14)) << "the block fills its cell";
  EXPECT_TRUE(hp.allOf(116, 100, 123, 107, 3)) << "a blank draws nothing";
  // The count over the whole screen equals the count in the first two cells, so no text pixel fell
  // outside them.
  EXPECT_EQ(hp.count(0, 0, 639, 479, 14), hp.count(100, 100, 115, 107, 14));
}

TEST(Images, SaveAndPutCopyARectangleWithBothCorners) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  // The colour moves by 7 for each column and by 3 for each row, modulo 16, so a copy shifted by
  // one pixel either way would not match.
  for (int y = 40; y <= 60; ++y)
    for (int x = 30; x <= 70; ++x) p.plotPixel(x, y, (x * 7 + y * 3) % 16);
  // Both corners count, so the area is 41 by 21 pixels, and the buffer needs at least a byte for
  // each.
  EXPECT_GE(p.imageSize(30, 40, 70, 60), 41u * 21u);
  std::vector<std::uint8_t> image(p.imageSize(30, 40, 70, 60));
  p.saveImage(30, 40, 70, 60, image);
  p.putImage(300, 200, image, 0);
  for (int y = 0; y <= 20; ++y)
    for (int x = 0; x <= 40; ++x)
      ASSERT_EQ(hp.pixel(300 + x, 200 + y), hp.pixel(30 + x, 40 + y)) << x << "," << y;
  // The copy ends at 340,220, so these pixels just left of it, right of it and below it must still
  // be black.
  EXPECT_EQ(hp.pixel(299, 200), 0);
  EXPECT_EQ(hp.pixel(341, 220), 0);
  EXPECT_EQ(hp.pixel(300, 221), 0);
}

// Every pixel that changes lies in the damage the next present is given, so
// a backend that redraws only the damage never shows a stale pixel.
TEST(Damage, CoversEveryChangedPixel) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  Framebuffer& screen = p.screen();
  // Throws away damage from entering the mode, which could otherwise cover for a drawing that
  // reports too little.
  screen.takeDirty();
  // Copies the screen in one run from row 0, which relies on the rows lying one after another in
  // memory.
  std::vector<std::uint8_t> before(screen.row(0), screen.row(0) + kScreenWidth * kScreenHeight);
  const std::vector<std::function<void()>> drawings = {
      [&] { p.plotPixel(639, 479, 5); },
      [&] { p.line(3, 470, 600, 20); },
      [&] { p.bar(100, 100, 131, 131); },
      [&] { p.bar(15, 15, 16, 16); },
      [&] { p.writeText(630, 200, "\xDB\xDB"); },
      [&] {
        // The saved corner contains the 2 by 2 bar drawn just before, so putting it changes pixels
        // at 348,237 to 349,238.
        std::vector<std::uint8_t> image(p.imageSize(0, 0, 99, 99));
        p.saveImage(0, 0, 99, 99, image);
        p.putImage(333, 222, image, 0);
      },
      [&] {
        p.line(0, 0, 639, 0);
        p.line(0, 479, 639, 0);
        p.plotPixel(320, 240, 1);
      },
  };
  int colour = 1;
  for (const auto& draw : drawings) {
    p.setColour(colour);
    p.setFillPattern(kSolid, colour);
    // A new colour each time, so that a drawing over an earlier one still changes pixels.
    colour += 3;
    draw();
    const std::vector<Rect> damage = screen.takeDirty();
    EXPECT_FALSE(screen.dirty());
    for (const Rect& r : damage) {
      // Damage must be clipped to the screen, even for the text that runs past x = 639.
      EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 < kScreenWidth && r.y2 < kScreenHeight);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        std::uint8_t& old = before[static_cast<std::size_t>(y * kScreenWidth + x)];
        if (old == screen.at(x, y)) continue;
        // Brings the snapshot up to date as it goes, so the next drawing is compared with the
        // screen this one left.
        old = screen.at(x, y);
        bool covered = false;
        for (const Rect& r : damage) covered = covered || (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2);
        ASSERT_TRUE(covered) << "changed pixel " << x << "," << y << " outside the damage";
      }
    }
  }
}

// --- Clipping: a drawing cut by a screen edge shows exactly the on-screen part
// of the same drawing made well inside the screen; one wholly outside draws
// nothing. ---

using Drawing = std::function<void(Platform&, int ox, int oy)>;

// A drawing that can be made around any centre, with a name for the failure trace.
struct NamedDrawing {
  const char* name;
  Drawing draw;  // draws around (ox, oy), within 60 pixels of it
};

// Lists one drawing for each kind of operation. A new entry must keep within 60 pixels of its
// centre, because the edge test expects plain background beyond that distance.
std::vector<NamedDrawing> Drawings() {
  return {
      {"diagonal line", [](Platform& p, int ox, int oy) { p.line(ox - 37, oy - 50, ox + 41, oy + 23); }},
      {"steep line", [](Platform& p, int ox, int oy) { p.line(ox + 5, oy + 55, ox - 9, oy - 55); }},
      {"horizontal line", [](Platform& p, int ox, int oy) { p.line(ox + 50, oy, ox - 50, oy); }},
      {"vertical line", [](Platform& p, int ox, int oy) { p.line(ox, oy - 50, ox, oy + 50); }},
      {"bar", [](Platform& p, int ox, int oy) { p.bar(ox - 30, oy - 20, ox + 30, oy + 20); }},
      {"pixels",
       [](Platform& p, int ox, int oy) {
         for (int d = -40; d <= 40; d += 3) p.plotPixel(ox + d, oy - d / 2, 11);
       }},
      // Two lines of text about the centre, so that they cross every edge.
      {"font 0 text",
       [](Platform& p, int ox, int oy) {
         p.writeText(ox - 32, oy - 10, "Clip\xB1\xDBme");
         p.writeText(ox - 32, oy + 3, "\xDB\xB0 edge");
       }},
      {"font 2 text",
       [](Platform& p, int ox, int oy) {
         p.setTextStyle(2, 0, 0);
         p.writeText(ox - 12, oy - 12, "Clip me");
         p.writeText(ox - 12, oy + 3, "WAVY gj");
         // Goes back to font 0, so the drawing leaves no text style behind.
         p.setTextStyle(0, 0, 0);
       }},
      {"image",
       [](Platform& p, int ox, int oy) {
         // Reads its source from the screen itself, so PrepareForClipping must have painted that
         // corner first.
         std::vector<std::uint8_t> image(p.imageSize(0, 0, 40, 30));
         // Source: a pattern drawn in the top-left corner, always fully on screen.
         p.saveImage(0, 0, 40, 30, image);
         p.putImage(ox - 20, oy - 15, image, 0);
       }},
  };
}

// Sets the same starting screen for the reference and for the clipped drawing. Background 1 stands
// for "nothing drawn", and the patterned corner from 0,0 to 40,30 is the source of the image
// drawing.
void PrepareForClipping(HeadlessPlatform& hp) {
  hp.enterGraphics();
  Platform& p = hp.platform();
  hp.fillScreen(1);
  for (int y = 0; y <= 30; ++y)
    for (int x = 0; x <= 40; ++x) p.plotPixel(x, y, (x + 2 * y) % 16);
  p.setColour(14);
  p.setFillPattern(kSolid, 6);
}

TEST(Clipping, EdgesShowOnlyTheOnScreenPart) {
  struct Edge {
    const char* name;
    int ox, oy;  // a centre near or beyond an edge
  };
  const std::vector<Edge> edges = {
      {"left", 10, 240}, {"right", 630, 240}, {"top", 320, 8}, {"bottom", 320, 472}, {"corner", 636, 477},
  };
  // The centre of the screen leaves more than 60 pixels free on every side, so the reference
  // drawing is never cut and stays clear of the source corner.
  constexpr int kInsideX = 320, kInsideY = 240;
  for (const NamedDrawing& d : Drawings()) {
    HeadlessPlatform reference;
    PrepareForClipping(reference);
    d.draw(reference.platform(), kInsideX, kInsideY);
    // Font 2 may not draw anything yet; every other drawing does.
    const bool drawsAnything =
        reference.count(kInsideX - 60, kInsideY - 60, kInsideX + 60, kInsideY + 60, 1) < 121 * 121;
    for (const Edge& e : edges) {
      SCOPED_TRACE(::testing::Message() << d.name << " at the " << e.name << " edge");
      HeadlessPlatform hp;
      PrepareForClipping(hp);
      d.draw(hp.platform(), e.ox, e.oy);
      int drawn = 0, wrong = 0, firstWrongX = -1, firstWrongY = -1;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const bool nearby = std::abs(x - e.ox) <= 60 && std::abs(y - e.oy) <= 60;
          if (x <= 40 && y <= 30) continue;  // the image's source corner, never nearby
          // Moves the pixel to the same offset from the reference centre: at the right edge,
          // 639,240 is 9 to the right of 630, so it must match 329,240. Beyond the window only
          // background is right.
          const int want = nearby ? reference.pixel(x - e.ox + kInsideX, y - e.oy + kInsideY) : 1;
          // Counts the pixels expected to differ from the background, so that the check below can
          // tell a real comparison from one of empty areas.
          drawn += want != 1;
          // The count goes up only on a mismatch, and the first one is kept for the message.
          if (hp.pixel(x, y) != want && wrong++ == 0) {
            firstWrongX = x;
            firstWrongY = y;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << "first at " << firstWrongX << "," << firstWrongY;
      if (drawsAnything) {
        EXPECT_GT(drawn, 0) << "something of it is on screen";
      }
    }
  }
}

TEST(Clipping, WhollyOutsideDrawsNothing) {
  // Each centre lies at least 100 pixels beyond an edge, more than the 60 a drawing can reach. The
  // last three sit at the limits of 16-bit coordinates, and the offsets of the drawings go past
  // them.
  const std::vector<std::pair<int, int>> far = {{-100, 240},      {760, 240},     {320, -100},    {320, 600},
                                                {-32768, -32768}, {32767, 32767}, {32767, -32768}};
  for (const NamedDrawing& d : Drawings()) {
    for (auto [ox, oy] : far) {
      SCOPED_TRACE(::testing::Message() << d.name << " at " << ox << "," << oy);
      HeadlessPlatform hp;
      PrepareForClipping(hp);
      d.draw(hp.platform(), ox, oy);
      // The two rectangles are the screen without the 41 by 31 source corner, whose pattern has
      // its own colours: 307200 - 1271 = 305929 pixels must still be background.
      EXPECT_EQ(hp.count(41, 0, 639, 479, 1) + hp.count(0, 31, 40, 479, 1), 640 * 480 - 41 * 31);
    }
  }
  HeadlessPlatform hp;
  PrepareForClipping(hp);
  Platform& p = hp.platform();
  p.line(-32768, -32768, 32767, 32767);  // crosses the screen corner to corner
  // The ends lie on x = y, so the visible part runs from 0,0 to 479,479 and clipping must not bend
  // it.
  EXPECT_EQ(hp.pixel(100, 100), 14);
  EXPECT_EQ(hp.pixel(479, 479), 14);
  p.bar(-32768, -32768, 32767, 32767);
  // The bar covers the whole screen, the source corner and the line included.
  EXPECT_TRUE(hp.allOf(0, 0, 639, 479, 6));
}

}  // namespace
}  // namespace tesserak::platform
