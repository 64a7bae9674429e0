// The drawing primitives: bevels, buttons, panels, text fields, frames, the
// option marker and shadowed text, checked pixel by pixel.
#include "toolkit/primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace tesserak::toolkit {
namespace {

using platform::Rect;
using testing::HeadlessPlatform;

// The checked code draws with other colours than this, so a pixel that still has it was left
// untouched.
constexpr int kBackground = 3;

// The fill colour in force, read back through a one-pixel bar.
int FillColourInForce(HeadlessPlatform& hp) {
  // The bar overwrites the bottom-right pixel of the screen, so call this only after the picture
  // itself has been checked.
  hp.platform().bar(639, 479, 639, 479);
  return hp.pixel(639, 479);
}

// Holds colour numbers, with -1 for an edge that is not all one colour; as no expected value is
// -1, such an edge fails its comparison.
struct Edges {
  int top, left, bottom, right;
  int topLeft, topRight, bottomLeft, bottomRight;
};

// The colours of a w x h outline at (x, y): its edges away from the corners,
// and the four corners, which show which line was drawn last.
Edges EdgesOf(const HeadlessPlatform& hp, int x, int y, int w, int h) {
  // Takes the first pixel's colour as the candidate and keeps it only if the whole run has it.
  auto same = [&](int x1, int y1, int x2, int y2) {
    const int c = hp.pixel(x1, y1);
    return hp.allOf(x1, y1, x2, y2, c) ? c : -1;
  };
  // Here w and h are distances between opposite lines, so the outline covers w + 1 by h + 1
  // pixels. Each edge leaves out both its end pixels, which are reported as corners instead.
  return Edges{same(x + 1, y, x + w - 1, y),
               same(x, y + 1, x, y + h - 1),
               same(x + 1, y + h, x + w - 1, y + h),
               same(x + w, y + 1, x + w, y + h - 1),
               hp.pixel(x, y),
               hp.pixel(x + w, y),
               hp.pixel(x, y + h),
               hp.pixel(x + w, y + h)};
}

void ExpectEdges(const Edges& got, const Edges& want) {
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.bottom, want.bottom);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.topLeft, want.topLeft);
  EXPECT_EQ(got.topRight, want.topRight);
  EXPECT_EQ(got.bottomLeft, want.bottomLeft);
  EXPECT_EQ(got.bottomRight, want.bottomRight);
}

// Raised: white top and left, black bottom and right; lines in the order top,
// left, bottom, right, so only the top-left corner stays white.
constexpr Edges kRaised{15, 15, 0, 0, 15, 0, 0, 0};
// The colours are swapped but the drawing order is the same, so the bottom and right lines turn
// the other three corners white and only the top-left one stays black.
constexpr Edges kSunken{0, 0, 15, 15, 0, 15, 15, 15};

TEST(Bevel, RaisedForAnyNonZeroValueAndDrawnTopLeftBottomRight) {
  for (int raised : {1, 2, -1, 0}) {
    SCOPED_TRACE(raised);
    HeadlessPlatform hp;
    hp.enterGraphics();
    hp.fillScreen(kBackground);
    Bevel(hp.platform(), 100, 50, 40, 20, raised);
    ExpectEdges(EdgesOf(hp, 100, 50, 40, 20), raised != 0 ? kRaised : kSunken);
    EXPECT_TRUE(hp.allOf(101, 51, 139, 69, kBackground)) << "no fill";
    // The outline is 41 by 21 pixels: two full lines of 41 and two sides of 19 between them.
    // Exactly these 120 pixels may have changed, which also rules out stray drawing elsewhere on
    // the screen.
    EXPECT_EQ(hp.count(0, 0, 639, 479, kBackground), 640 * 480 - 2 * 41 - 2 * 19);
    // The right line comes last, and its colour is left in force: black when raised, white when
    // sunken.
    EXPECT_EQ(hp.platform().colour(), raised != 0 ? 0 : 15);
  }
}

TEST(DrawButton, RaisedOnlyForStateOneWithCaptionAndHotKey) {
  struct Case {
    std::string caption;
    int hot, state;
  };
  // States 0, 2 and -1 must all look pressed, so the test is for exactly 1, unlike Bevel, where
  // any non-zero value raises. A hot key of 0 means no underline; other values count the letters
  // from 1.
  const std::vector<Case> cases = {
      {"OK", 0, 1}, {"OK", 1, 0}, {"Cancel", 3, 2}, {"X", 1, -1}, {"X", 1, 1}, {"Yes", 2, 1},
  };
  constexpr int x = 200, y = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.caption << " hot " << c.hot << " state " << c.state);
    HeadlessPlatform hp;
    hp.enterGraphics();
    hp.fillScreen(kBackground);
    platform::Platform& p = hp.platform();
    p.setColour(4);  // the caption takes the current colour
    DrawButton(p, c.caption, x, y, c.hot, c.state);
    // Each letter takes 8 pixels and there are 10 to either side, so "Cancel" gives w = 6 * 8 + 20
    // = 68.
    const int n = static_cast<int>(c.caption.size()), w = 8 * n + 20, h = 18;

    ExpectEdges(EdgesOf(hp, x, y, w, h), c.state == 1 ? kRaised : kSunken);
    for (int k = 0; k < n; ++k) {
      EXPECT_TRUE(hp.cellShows(x + 10 + 8 * k, y + 5, static_cast<std::uint8_t>(c.caption[k]), 4, 7)) << k;
    }
    // Light grey everywhere else inside, apart from the underline.
    const int underline = c.hot != 0 ? 8 : 0;
    // Grey, caption and underline pixels must add up to the whole inside; for "OK", w is 36 and
    // the sum is 35 * 17 = 595. The underline lies in row y + 13, just below the caption's rows y
    // + 5 to y + 12, so no pixel is counted twice.
    EXPECT_EQ(hp.count(x + 1, y + 1, x + w - 1, y + h - 1, 7) +
                  hp.count(x + 10, y + 5, x + 9 + 8 * n, y + 12, 4) + underline,
              (w - 1) * (h - 1));
    if (c.hot != 0) {
      // Letter number hot starts at x + 10 + 8 * (hot - 1), which is x + 8 * hot + 2. For the
      // third letter of "Cancel" at x = 200 the underline runs from 226 to 233.
      EXPECT_TRUE(hp.allOf(x + 8 * c.hot + 2, y + 13, x + 8 * c.hot + 9, y + 13, 0));
    }
    EXPECT_EQ(hp.count(x + 1, y + 13, x + w - 1, y + 13, 0), underline);
    EXPECT_TRUE(hp.allOf(x - 1, y - 1, x + w + 1, y - 1, kBackground));
    EXPECT_TRUE(hp.allOf(x - 1, y + h + 1, x + w + 1, y + h + 1, kBackground));
    // Black stays in force in every case, sunken or without an underline too; the caller's caption
    // colour is not put back.
    EXPECT_EQ(p.colour(), 0);
    EXPECT_EQ(FillColourInForce(hp), 7);
  }
}

TEST(DrawButton, OneLetterHotKeyUnderlinesTheLetter) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  DrawButton(hp.platform(), "N", 10, 20, 1, 1);
  // With x = 10 and hot key 1 the line starts at 10 + 8 + 2 = 20 and is 8 pixels long; the grey
  // neighbours at 19 and 28 show that it goes no further.
  EXPECT_TRUE(hp.allOf(20, 33, 27, 33, 0));
  EXPECT_EQ(hp.pixel(19, 33), 7);
  EXPECT_EQ(hp.pixel(28, 33), 7);
}

// Expected colour of every pixel near a panel at (x, y, w, h).
using Expectation = std::function<int(int x, int y)>;

// The first wrong pixel ends this function, which keeps one misplaced shape from reporting
// thousands of failures; the calling test still goes on with its next check.
void ExpectAround(const HeadlessPlatform& hp, int x1, int y1, int x2, int y2, const Expectation& want) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) ASSERT_EQ(hp.pixel(x, y), want(x, y)) << "at " << x << "," << y;
}

// Whether (px, py) lies on the outline of the rectangle inset by f.
bool OnRing(int px, int py, int x, int y, int w, int h, int f) {
  // Both ends are inclusive, matching outlines that reach x + w and y + h.
  const bool inX = px >= x + f && px <= x + w - f, inY = py >= y + f && py <= y + h - f;
  return (inX && (py == y + f || py == y + h - f)) || (inY && (px == x + f || px == x + w - f));
}

int RingColour(int px, int py, int x, int y, int w, int h, int rings, int firstInset, int colour,
               int otherwise) {
  // Successive rings are two pixels apart, leaving one pixel between them. A count of zero or less
  // never enters the loop, so every pixel then has the other colour.
  for (int i = 0; i < rings; ++i)
    if (OnRing(px, py, x, y, w, h, firstInset + 2 * i)) return colour;
  return otherwise;
}

TEST(Panels, FillPanelAndShadowPanelWithRings) {
  constexpr int x = 100, y = 80, w = 60, h = 40, fill = 9, ink = 14;
  // A negative count must behave like 0 and draw no ring; 3 gives rings inset by 3, 5 and 7
  // pixels.
  for (int rings : {-2, 0, 1, 3}) {
    for (bool shadow : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "rings " << rings << (shadow ? " ShadowPanel" : " FillPanel"));
      HeadlessPlatform hp;
      hp.enterGraphics();
      hp.fillScreen(kBackground);
      hp.platform().setColour(ink);
      if (shadow) {
        ShadowPanel(hp.platform(), x, y, w, h, fill, rings);
      } else {
        FillPanel(hp.platform(), x, y, w, h, fill, rings);
      }
      // The area looked at reaches four pixels past the far edges of the shadow, so a bar that is
      // too thick or too long shows up.
      ExpectAround(hp, x - 3, y - 3, x + w + 15, y + h + 15, [&](int px, int py) {
        if (px >= x && px <= x + w && py >= y && py <= y + h)
          return RingColour(px, py, x, y, w, h, rings, 3, ink, fill);
        // Shadow bars, 11 pixels thick: down the right from y + 11, along the bottom from x + 11.
        const bool right = px >= x + w + 1 && px <= x + w + 11 && py >= y + 11 && py <= y + h + 11;
        // The two bars overlap in the 11 by 11 square at the bottom right, which either condition
        // accepts.
        const bool bottom = px >= x + 11 && px <= x + w + 11 && py >= y + h + 1 && py <= y + h + 11;
        return shadow && (right || bottom) ? 0 : kBackground;
      });
      // ShadowPanel leaves its shadow's black as the fill colour, so a later bar needs its own
      // fill set. The drawing colour, which the rings take from the caller, stays as it was in
      // both.
      EXPECT_EQ(FillColourInForce(hp), shadow ? 0 : fill);
      EXPECT_EQ(hp.platform().colour(), ink);
    }
  }
}

TEST(FrameRect, RingsTwoApartAndTheColourSetEvenWithoutRings) {
  constexpr int x = 50, y = 60, w = 30, h = 20;
  for (int count : {-1, 0, 1, 2, 4}) {
    SCOPED_TRACE(count);
    HeadlessPlatform hp;
    hp.enterGraphics();
    hp.fillScreen(kBackground);
    // Starts from a colour other than 12, so that finding 12 afterwards proves the colour was set
    // even for counts of -1 and 0.
    hp.platform().setColour(2);
    FrameRect(hp.platform(), x, y, w, h, 12, count);
    EXPECT_EQ(hp.platform().colour(), 12);
    // Unlike a panel's rings, the first one here lies on the rectangle itself, and the gaps keep
    // the background because nothing is filled.
    ExpectAround(hp, x - 2, y - 2, x + w + 2, y + h + 2,
                 [&](int px, int py) { return RingColour(px, py, x, y, w, h, count, 0, 12, kBackground); });
  }
}

// The option marker as drawn raised; '.' is not drawn.
constexpr std::array<const char*, 8> kRadioDotRaised = {
    "..ffff..", ".f77777.", "f7777770", "f7777770", "f7777770", "f7777770", ".777770.", "..0000..",
};

TEST(RadioDot, RaisedForStateOneAndPressedOtherwise) {
  for (int state : {1, 0, 2, -1}) {
    SCOPED_TRACE(state);
    HeadlessPlatform hp;
    hp.enterGraphics();
    hp.fillScreen(kBackground);
    hp.platform().setColour(5);
    RadioDot(hp.platform(), 300, 200, state);
    ExpectAround(hp, 298, 198, 309, 209, [&](int px, int py) {
      const int c = px - 300, r = py - 200;
      if (c < 0 || c > 7 || r < 0 || r > 7 || kRadioDotRaised[r][c] == '.') return kBackground;
      // 'f' stands for white, 15, and a digit for its own colour number.
      const int colour = kRadioDotRaised[r][c] == 'f' ? 15 : kRadioDotRaised[r][c] - '0';
      if (state == 1 || colour == 7) return colour;
      // Pressing swaps black and white; the grey inside and the undrawn corners are the same in
      // every state.
      return colour == 0 ? 15 : 0;
    });
    EXPECT_EQ(hp.platform().colour(), 5);
  }
}

TEST(ShadowText, BlackCopyDownLeftUnderTheColouredText) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  hp.fillScreen(kBackground);
  const std::string text = "Wq";
  ShadowText(hp.platform(), 100, 100, 14, text);
  EXPECT_EQ(hp.platform().colour(), 14);
  // Takes coordinates relative to the start of the text. A glyph row is one byte with its leftmost
  // pixel in the top bit: px = 10 is column 2 of the second letter, tested with 0x80 >> 2 = 0x20.
  auto glyphBit = [&](int px, int py) {
    const int k = px / 8;
    // Division rounds towards zero, so px = -3 would also give k = 0; the sign has to be tested
    // separately, before the text is indexed.
    if (px < 0 || py < 0 || py > 7 || k >= static_cast<int>(text.size())) return false;
    const auto& g = platform::Font8x8()[static_cast<std::uint8_t>(text[k])];
    return (g[py] & (0x80 >> (px % 8))) != 0;
  };
  ExpectAround(hp, 97, 97, 120, 111, [&](int px, int py) {
    // The coloured text is asked about first because it lies on top where the two copies overlap.
    // The black copy starts at (99, 101), one pixel left and one down.
    if (glyphBit(px - 100, py - 100)) return 14;
    if (glyphBit(px - 99, py - 101)) return 0;
    return kBackground;
  });
}

TEST(TextField, SunkenBoxOneRowTallerWithCentredSmallText) {
  struct Case {
    int x, y, w, h;
    std::string text;
  };
  // Covers an empty text and odd sizes, where halving rounds down: a width of 121 counts as 60.
  const std::vector<Case> cases = {
      {160, 71, 400, 16, ""},
      {243, 215, 106, 16, "SAMPLE.C"},
      {100, 100, 121, 17, "Hello"},
      {20, 300, 119, 16, "Icon Filename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" " << c.w << "x" << c.h);
    HeadlessPlatform hp;
    hp.enterGraphics();
    hp.fillScreen(kBackground);
    platform::Platform& p = hp.platform();
    p.setColour(12);
    // Sets a font and size other than 0, so that the zeros expected at the end show that TextField
    // changed the style itself.
    p.setTextStyle(2, 0, 2);
    TextField(p, c.x, c.y, c.w, c.h, c.text);

    // The bar covers x..x+w and y..y+h+1, the bevel (x+1, y+1, w-2, h-1) is sunken.
    EXPECT_TRUE(hp.allOf(c.x, c.y, c.x + c.w, c.y, 7));
    EXPECT_TRUE(hp.allOf(c.x, c.y, c.x, c.y + c.h + 1, 7));
    EXPECT_TRUE(hp.allOf(c.x + 1, c.y + c.h + 1, c.x + c.w, c.y + c.h + 1, 7));
    EXPECT_TRUE(hp.allOf(c.x + c.w, c.y, c.x + c.w, c.y + c.h + 1, 7));
    EXPECT_TRUE(hp.allOf(c.x - 1, c.y + c.h + 2, c.x + c.w + 1, c.y + c.h + 2, kBackground));
    EXPECT_TRUE(hp.allOf(c.x + c.w + 1, c.y - 1, c.x + c.w + 1, c.y + c.h + 2, kBackground));
    ExpectEdges(EdgesOf(hp, c.x + 1, c.y + 1, c.w - 2, c.h - 1), kSunken);

    // The text, black, starts at (x + w div 2 - 3n, y + h div 2 - 5) in the small font.
    const int n = static_cast<int>(c.text.size());
    // Each character counts as 6 pixels wide, so half the text is 3n. For "SAMPLE.C" the start is
    // 243 + 53 - 24 = 272 across and 215 + 8 - 5 = 218 down.
    const int tx = c.x + c.w / 2 - 3 * n, ty = c.y + c.h / 2 - 5;
    std::vector<platform::StrokeSegment> segments;
    platform::StrokedTextSegments(tx, ty, 0, c.text, segments);
    // Where the text's strokes land inside the field (they may run past a narrow one).
    const int ix1 = c.x + 2, iy1 = c.y + 2, ix2 = c.x + c.w - 2, iy2 = c.y + c.h - 1;
    // The expected strokes are drawn on a second screen of plain grey, which leaves the clipping
    // and the line drawing to the platform for both pictures.
    HeadlessPlatform strokes;
    strokes.enterGraphics();
    strokes.platform().setColour(0);
    strokes.fillScreen(7);
    for (const auto& s : segments) strokes.platform().line(s.x1, s.y1, s.x2, s.y2);
    // The limits lie just inside the bevel, whose black top and left lines would otherwise be
    // taken for strokes.
    const Rect want = strokes.bounds(ix1, iy1, ix2, iy2, 0);
    const Rect got = hp.bounds(ix1, iy1, ix2, iy2, 0);
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
    if (!segments.empty()) {
      EXPECT_FALSE(got.empty()) << "the text is drawn";
      EXPECT_GE(got.y1, ty);
      EXPECT_LE(got.y2, ty + platform::StrokedTextHeight(0) - 1);
    }
    if (c.text.empty()) {
      EXPECT_TRUE(hp.allOf(ix1, iy1, ix2, iy2, 7));
    }
    // The caller's colour 12 and text style are not restored; whoever draws after a field must set
    // them again.
    EXPECT_EQ(p.colour(), 0);
    EXPECT_EQ(p.textFont(), 0);
    EXPECT_EQ(p.textSize(), 0);
    EXPECT_EQ(FillColourInForce(hp), 7);
  }
}

}  // namespace
}  // namespace tesserak::toolkit
