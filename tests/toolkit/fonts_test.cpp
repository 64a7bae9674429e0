// The two built-in fonts: the stroked font's metrics and glyph boxes, and the
// code page 437 glyphs of the bitmap font that the editor relies on. (How the
// editor's labels fit its screen is checked on the real screen, in
// tests/editor/startup_screen_test.cpp.)
//
// With TESSERAK_FONT_PICTURES set to a folder, the picture test writes
// glyphs-3x.png there for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"
#include "platform/screenshot.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/text_ink.h"
#include "toolkit/primitives.h"

namespace tesserak {
namespace {

using platform::StrokedTextHeight;
using platform::StrokedTextSegments;
using platform::StrokedTextWidth;
using platform::StrokeSegment;

using Box = testing::InkBox;
using testing::InkOf;
using testing::ShadowInkOf;

TEST(StrokedFont, SizeZeroMetrics) {
  // Callers centre size 0 text on 6 pixels a character and 10 rows.
  EXPECT_EQ(StrokedTextHeight(0), 10);
  for (std::string_view text : {"Icon Filename", "Generate Source Code", "  - A Programmer's Icon Editor",
                                "TESSERAK Ver 1.22b", "Counter Clock", "Color Palette"}) {
    const int n = static_cast<int>(text.size());
    SCOPED_TRACE(std::string(text));
    EXPECT_LE(StrokedTextWidth(0, text), 6 * n);
    EXPECT_GE(StrokedTextWidth(0, text), 4 * n);
    const Box ink = InkOf(100, 200, 0, text);
    EXPECT_LT(ink.x2, 100 + StrokedTextWidth(0, text));
    EXPECT_GE(ink.y1, 200);
    EXPECT_LT(ink.y2, 200 + StrokedTextHeight(0));
  }
  // Descenders stay inside the 10 rows as well.
  const Box descenders = InkOf(0, 0, 0, "gjpqy_,;");
  EXPECT_LE(descenders.y2, 9);
  EXPECT_GE(descenders.y2, 8);
}

TEST(StrokedFont, ToolbarSizeIsCondensed) {
  // The toolbar size is the smaller one: 7 rows of capitals, drawn from the
  // row below the text's top, and 4 to 5 pixels of advance.
  const Box caps = InkOf(0, 0, 2, "NEW OPEN SAVE AS QUIT");
  EXPECT_EQ(caps.y2 - caps.y1 + 1, 7);
  EXPECT_EQ(caps.y1, 1);
  EXPECT_LT(StrokedTextWidth(2, "SAVE AS"), StrokedTextWidth(0, "SAVE AS"));
  EXPECT_LE(StrokedTextWidth(2, "NEWOPENSAVEQUIT"), 5 * 15);
}

TEST(StrokedFont, EveryGlyphDrawsInsideItsCell) {
  testing::HeadlessPlatform host;
  host.enterGraphics();
  platform::Platform& p = host.platform();
  p.setTextStyle(2, 0, 0);
  ASSERT_EQ(p.textFont(), 2);
  const int x = 300, y = 200;
  for (int size : {0, 2, 4, 10}) {
    p.setTextStyle(2, 0, size);
    const int height = StrokedTextHeight(size);
    for (int code = 33; code <= 126; ++code) {
      const std::string text(1, static_cast<char>(code));
      SCOPED_TRACE("size " + std::to_string(size) + ", character " + text);
      const int advance = StrokedTextWidth(size, text);
      ASSERT_GT(advance, 1);
      // At least one blank column separates it from the next character.
      const Box cell{x, y, x + advance - 2, y + height - 1};
      const Box ink = InkOf(x, y, size, text);
      ASSERT_FALSE(ink.empty());
      EXPECT_TRUE(ink.inside(cell)) << ink << " not inside " << cell;

      // Drawn, within a window around the cell that any stray stroke would reach.
      const Box window{x - 20, y - 20, x + 120, y + 120};
      p.screen().fill(window.x1, window.y1, window.x2, window.y2, 0);
      p.setColour(15);
      p.writeText(x, y, text);
      const int drawn = host.count(window.x1, window.y1, window.x2, window.y2, 15);
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(host.count(cell.x1, cell.y1, cell.x2, cell.y2, 15), drawn);
    }
    // The blank and characters outside printable ASCII advance and draw nothing.
    for (std::string_view blank : {std::string_view(" "), std::string_view("\x01"), std::string_view("\x7f"),
                                   std::string_view("\xdb")}) {
      EXPECT_TRUE(InkOf(x, y, size, blank).empty());
      EXPECT_EQ(StrokedTextWidth(size, blank), StrokedTextWidth(size, " "));
    }
    EXPECT_GT(StrokedTextWidth(size, " "), 1);
  }
  // Proportional: narrow letters advance less than wide ones.
  EXPECT_LT(StrokedTextWidth(0, "i"), StrokedTextWidth(0, "m"));
  // Larger sizes grow.
  EXPECT_GT(StrokedTextHeight(10), StrokedTextHeight(3));
  EXPECT_GT(StrokedTextWidth(10, "A"), StrokedTextWidth(3, "A"));
}

TEST(StrokedFont, SmallSizesUseOnlyCrispStrokes) {
  // At 1x every stroke is horizontal, vertical, a 45-degree diagonal or a dot,
  // so no line steps; scaled, a dot grows into a small square.
  std::string all;
  for (int c = 33; c <= 126; ++c) all += static_cast<char>(c);
  for (int size : {0, 2}) {
    std::vector<StrokeSegment> segments;
    StrokedTextSegments(0, 0, size, all, segments);
    for (const StrokeSegment& s : segments) {
      const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
      EXPECT_TRUE(dx == 0 || dy == 0 || dx == dy) << "size " << size << ": (" << s.x1 << ", " << s.y1 << ")-("
                                                  << s.x2 << ", " << s.y2 << ")";
    }
  }
  const Box dot = InkOf(0, 0, 6, ".");
  EXPECT_EQ(dot.x2 - dot.x1 + 1, 2);
  EXPECT_EQ(dot.y2 - dot.y1 + 1, 2);
}

// What the text draws at 1x, as rows of '#' (drawn) and '.' from its top-left.
std::vector<std::string> DrawnPicture(int size, std::string_view text) {
  testing::HeadlessPlatform host;
  host.enterGraphics();
  platform::Platform& p = host.platform();
  p.setTextStyle(2, 0, size);
  p.setColour(15);
  p.writeText(100, 100, text);
  std::vector<std::string> rows;
  for (int y = 100; y < 100 + StrokedTextHeight(size); ++y) {
    std::string row;
    for (int x = 100; x < 100 + StrokedTextWidth(size, text); ++x) row += host.pixel(x, y) == 15 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(StrokedFont, StrokesRedrawTheDesignedPixels) {
  // Runs, diagonals both ways, lone dots and descenders, each glyph followed by
  // its blank column.
  EXPECT_EQ(DrawnPicture(0, "Sixy%"), (std::vector<std::string>{
                                          ".........................",
                                          ".###..#............##....",
                                          "#...#..............##..#.",
                                          "#.....#.#...#.#..#....#..",
                                          ".###..#..#.#..#..#...#...",
                                          "....#.#...#...#..#..#....",
                                          "#...#.#..#.#..#..#.#..##.",
                                          ".###..#.#...#..###....##.",
                                          ".................#.......",
                                          "...............##........",
                                      }));
  // The condensed capitals of the toolbar.
  EXPECT_EQ(DrawnPicture(2, "SAVE"), (std::vector<std::string>{
                                         "....................",
                                         ".##...##..#...#.###.",
                                         "#..#.#..#.#...#.#...",
                                         "#....#..#.#...#.#...",
                                         ".##..####.#...#.##..",
                                         "...#.#..#.#...#.#...",
                                         "#..#.#..#..#.#..#...",
                                         ".##..#..#...#...###.",
                                         "....................",
                                         "....................",
                                     }));
}

// The number of 8-connected pieces the character draws at the size.
int PiecesOf(int size, char ch) {
  testing::HeadlessPlatform host;
  host.enterGraphics();
  platform::Platform& p = host.platform();
  p.setTextStyle(2, 0, size);
  p.setColour(15);
  const int x0 = 10, y0 = 10;
  p.writeText(x0, y0, std::string(1, ch));
  const int w = StrokedTextWidth(size, std::string(1, ch)), h = StrokedTextHeight(size);
  std::vector<bool> seen(static_cast<std::size_t>(w * h));
  int pieces = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (host.pixel(x0 + x, y0 + y) != 15 || seen[static_cast<std::size_t>(y * w + x)]) continue;
      ++pieces;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[static_cast<std::size_t>(y * w + x)] = true;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            if (seen[static_cast<std::size_t>(ny * w + nx)] || host.pixel(x0 + nx, y0 + ny) != 15) continue;
            seen[static_cast<std::size_t>(ny * w + nx)] = true;
            stack.push_back({nx, ny});
          }
        }
      }
    }
  }
  return pieces;
}

TEST(StrokedFont, ScaledGlyphsStayJoined) {
  // Strokes meet where the pixels of the design touch, so a glyph scaled 2x
  // falls into as many pieces as at 1x: one for most, two for "i", "%" or ":".
  for (int code = 33; code <= 126; ++code) {
    const char ch = static_cast<char>(code);
    EXPECT_EQ(PiecesOf(4, ch), PiecesOf(0, ch)) << "character " << ch;
  }
  EXPECT_EQ(PiecesOf(0, 'A'), 1);
  EXPECT_EQ(PiecesOf(0, 'i'), 2);
}

TEST(StrokedFont, PicturesForALookByEye) {
  const char* folder = std::getenv("TESSERAK_FONT_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  // Every printable character in sizes 0, 2 and 4, on the panel colours.
  testing::HeadlessPlatform host;
  host.enterGraphics();
  platform::Platform& p = host.platform();
  toolkit::FillPanel(p, 0, 0, 639, 215, 8, 0);
  toolkit::FillPanel(p, 0, 216, 639, 74, 7, 0);
  toolkit::FillPanel(p, 0, 291, 639, 188, 1, 0);
  std::string all;
  for (int c = 32; c <= 126; ++c) all += static_cast<char>(c);
  int y = 4;
  for (int size : {0, 2}) {
    p.setTextStyle(2, 0, size);
    for (int colour : {7, 10, 11, 14}) {
      toolkit::ShadowText(p, 4, y, colour, all.substr(0, 48));
      toolkit::ShadowText(p, 4, y + 12, colour, all.substr(48));
      y += 26;
    }
  }
  p.setTextStyle(2, 0, 0);
  p.setColour(0);
  p.writeText(4, 220, all.substr(0, 48));
  p.writeText(4, 232, all.substr(48));
  p.writeText(4, 248, "The quick brown fox jumps over the lazy dog. 0123456789");
  p.writeText(4, 260, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG? (#$%&*+-/:;<=>@)");
  p.setTextStyle(2, 0, 2);
  p.writeText(4, 276, "The quick brown fox jumps over the lazy dog. 0123456789 THE QUICK BROWN FOX");
  p.setTextStyle(2, 0, 4);
  toolkit::ShadowText(p, 4, 300, 15, all.substr(0, 32));
  toolkit::ShadowText(p, 4, 325, 15, all.substr(32, 32));
  toolkit::ShadowText(p, 4, 350, 15, all.substr(64));
  p.setTextStyle(2, 0, 6);
  toolkit::ShadowText(p, 4, 390, 14, "Tesserak gjpqy 1.22b");
  p.setTextStyle(0, 0, 0);
  testing::WritePng(testing::Enlarged(platform::ScreenImage(p.screen(), p.dac()), 3),
                    std::string(folder) + "/glyphs-3x.png");
}

// --- Font 0: the code page 437 glyphs the editor draws with

using platform::Font8x8;
using platform::Glyph8x8;

int Bits(std::uint8_t row) { return __builtin_popcount(row); }

Glyph8x8 Picture(const std::array<std::string_view, 8>& rows) {
  Glyph8x8 g{};
  for (std::size_t r = 0; r < 8; ++r)
    for (std::size_t c = 0; c < 8; ++c)
      if (rows[r][c] == '#') g[r] = static_cast<std::uint8_t>(g[r] | (0x80 >> c));
  return g;
}

TEST(BitmapFont, ShadesBlockAndTriangles) {
  const auto& font = Font8x8();
  // Light, medium and dark shade: an even quarter, half and three quarters of
  // every row, so tiles join without seams.
  for (int level = 1; level <= 3; ++level) {
    const Glyph8x8& g = font[static_cast<std::size_t>(175 + level)];
    for (std::uint8_t row : g) EXPECT_EQ(Bits(row), 2 * level) << "shade " << 175 + level;
  }
  for (std::uint8_t row : font[219]) EXPECT_EQ(row, 0xFF);
  // 16 points right: rows are runs from the left edge, longest in the middle.
  // 17 points left: runs that all end in the same column.
  for (int code : {16, 17}) {
    SCOPED_TRACE(code);
    std::vector<int> lengths, ends;
    for (std::uint8_t row : font[static_cast<std::size_t>(code)]) {
      if (row == 0) continue;
      const int n = Bits(row), end = __builtin_ctz(row);
      EXPECT_EQ(row, ((1u << n) - 1) << end) << "one run";
      lengths.push_back(n);
      ends.push_back(code == 16 ? 8 - n - end : end);
    }
    ASSERT_GE(lengths.size(), 5u);
    // The anchored edge: the left edge (a gap of 0) for 16, one column for 17.
    EXPECT_EQ(std::count(ends.begin(), ends.end(), ends[0]), static_cast<long>(ends.size()));
    EXPECT_TRUE(code == 17 || ends[0] == 0);
    const auto widest = std::max_element(lengths.begin(), lengths.end());
    EXPECT_TRUE(std::is_sorted(lengths.begin(), widest + 1));
    EXPECT_TRUE(std::is_sorted(widest, lengths.end(), std::greater<>()));
    EXPECT_EQ(lengths.front(), lengths.back());
  }
  // 30 points up: each row a centred run, wider downwards; 31 is 30 upside down.
  const Glyph8x8& up = font[30];
  const Glyph8x8& down = font[31];
  int previous = 0;
  for (std::uint8_t row : up) {
    if (row == 0) continue;
    EXPECT_GE(Bits(row), previous);
    EXPECT_EQ(row & 0x18, 0x18) << "centred";
    previous = Bits(row);
  }
  EXPECT_GE(previous, 7);
  std::vector<std::uint8_t> upRows, downRows;
  for (std::uint8_t row : up)
    if (row) upRows.push_back(row);
  for (std::uint8_t row : down)
    if (row) downRows.push_back(row);
  std::reverse(downRows.begin(), downRows.end());
  EXPECT_EQ(upRows, downRows);
}

TEST(BitmapFont, CodePage437WhereCodePage865Differs) {
  // Code page 865 has o with stroke, O with stroke and the currency sign at
  // these three codes; code page 437 has cent, yen and ».
  const auto& font = Font8x8();
  EXPECT_EQ(font[0x9B], Picture({"...##...",
                                 "...##...",
                                 ".######.",
                                 "##......",
                                 "##......",
                                 ".######.",
                                 "...##...",
                                 "...##..."}));
  EXPECT_EQ(font[0x9D], Picture({"##..##..",
                                 "##..##..",
                                 ".####...",
                                 "######..",
                                 "..##....",
                                 "######..",
                                 "..##....",
                                 "..##...."}));
  EXPECT_EQ(font[0xAF], Picture({"........",
                                 "##..##..",
                                 ".##..##.",
                                 "..##..##",
                                 ".##..##.",
                                 "##..##..",
                                 "........",
                                 "........"}));
}

}  // namespace
}  // namespace tesserak
