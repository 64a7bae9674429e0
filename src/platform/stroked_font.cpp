// Font 2, the small stroked font. The glyphs are our own, designed on a pixel
// grid: each sheet below shows them as they appear at 1x ('#' drawn, '.' not),
// and at compile time every glyph is turned into the horizontal, vertical and
// diagonal strokes that redraw exactly those pixels. Larger sizes scale the
// strokes, so they stay one pixel thin.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fonts.h"

namespace tesserak::platform {
namespace {

// A character cell: row 0 is leading, capitals and ascenders fill rows 1-7
// (the baseline is row 7), lower case rows 3-7, descenders rows 8-9.
constexpr int kCellRows = 10;
constexpr int kMaxGlyphWidth = 8;
constexpr int kMaxStrokes = 24;
constexpr int kFirstChar = 32, kLastChar = 126;
constexpr int kGlyphCount = kLastChar - kFirstChar + 1;

// The regular glyphs, for size 0 and the large sizes. A block is a line of
// characters, each written above the first column of its glyph, and the
// glyphs' ten rows; blocks are separated by an empty line.
constexpr std::string_view kRegularSheet = R"sheet(
    ! "   #     $     %     &     '
... . ... ..... ..... ..... ..... .
... # #.# .#.#. ..#.. ##... .##.. #
... # #.# .#.#. .#### ##..# #..#. #
... # ... ##### #.#.. ...#. #.#.. .
... # ... .#.#. .###. ..#.. .#... .
... # ... ##### ..#.# .#... #.#.# .
... . ... .#.#. ####. #..## #..#. .
... # ... .#.#. ..#.. ...## .##.# .
... . ... ..... ..... ..... ..... .
... . ... ..... ..... ..... ..... .

(   )   *     +     ,  -    . /
... ... ..... ..... .. .... . .....
..# #.. ..... ..... .. .... . ....#
.#. .#. ..#.. ..#.. .. .... . ....#
#.. ..# #.#.# ..#.. .. .... . ...#.
#.. ..# .###. ##### .. #### . ..#..
#.. ..# #.#.# ..#.. .. .... . .#...
.#. .#. ..#.. ..#.. .# .... . #....
..# #.. ..... ..... .# .... # #....
... ... ..... ..... #. .... . .....
... ... ..... ..... .. .... . .....

0     1   2     3     4     5     6     7
..... ... ..... ..... ..... ..... ..... .....
.###. .#. .###. .###. ...#. ##### ..##. #####
#...# ##. #...# #...# ..##. #.... .#... ....#
#..## .#. ....# ....# .#.#. ####. #.... ...#.
#.#.# .#. ...#. ..##. #..#. ....# ####. ..#..
##..# .#. ..#.. ....# ##### ....# #...# .#...
#...# .#. .#... #...# ...#. #...# #...# .#...
.###. ### ##### .###. ...#. .###. .###. .#...
..... ... ..... ..... ..... ..... ..... .....
..... ... ..... ..... ..... ..... ..... .....

8     9     : ;  <   =    >   ?
..... ..... . .. ... .... ... .....
.###. .###. . .. ... .... ... .###.
#...# #...# . .. ..# .... #.. #...#
#...# #...# . .. .#. #### .#. ....#
.###. .#### # .# #.. .... ..# ...#.
#...# ....# . .. .#. #### .#. ..#..
#...# ...#. . .. ..# .... #.. .....
.###. .##.. # .# ... .... ... ..#..
..... ..... . #. ... .... ... .....
..... ..... . .. ... .... ... .....

@     A     B     C     D     E    F    G
..... ..... ..... ..... ..... .... .... .....
.###. .###. ####. .###. ####. #### #### .###.
#...# #...# #...# #...# #...# #... #... #...#
#.### #...# #...# #.... #...# #... #... #....
#.#.# ##### ####. #.... #...# ###. ###. #.###
#.### #...# #...# #.... #...# #... #... #...#
#.... #...# #...# #...# #...# #... #... #...#
.###. #...# ####. .###. ####. #### #... .###.
..... ..... ..... ..... ..... .... .... .....
..... ..... ..... ..... ..... .... .... .....

H     I   J    K     L    M     N     O
..... ... .... ..... .... ..... ..... .....
#...# ### ...# #...# #... #...# #...# .###.
#...# .#. ...# #..#. #... ##.## #...# #...#
#...# .#. ...# #.#.. #... #.#.# ##..# #...#
##### .#. ...# ##... #... #.#.# #.#.# #...#
#...# .#. ...# #.#.. #... #...# #..## #...#
#...# .#. #..# #..#. #... #...# #...# #...#
#...# ### .##. #...# #### #...# #...# .###.
..... ... .... ..... .... ..... ..... .....
..... ... .... ..... .... ..... ..... .....

P     Q     R     S     T     U     V     W
..... ..... ..... ..... ..... ..... ..... .....
####. .###. ####. .###. ##### #...# #...# #...#
#...# #...# #...# #...# ..#.. #...# #...# #...#
#...# #...# #...# #.... ..#.. #...# #...# #...#
####. #...# ####. .###. ..#.. #...# #...# #.#.#
#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.#
#.... #..#. #..#. #...# ..#.. #...# .#.#. #.#.#
#.... .##.# #...# .###. ..#.. .###. ..#.. .#.#.
..... ..... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... .....

X     Y     Z     [   \     ]   ^     _
..... ..... ..... ... ..... ... ..... .....
#...# #...# ##### ### #.... ### ..#.. .....
#...# #...# ....# #.. #.... ..# .#.#. .....
.#.#. .#.#. ...#. #.. .#... ..# #...# .....
..#.. ..#.. ..#.. #.. ..#.. ..# ..... .....
.#.#. ..#.. .#... #.. ...#. ..# ..... .....
#...# ..#.. #.... #.. ....# ..# ..... .....
#...# ..#.. ##### ### ....# ### ..... .....
..... ..... ..... ... ..... ... ..... .....
..... ..... ..... ... ..... ... ..... #####

`  a    b    c    d    e    f   g
.. .... .... .... .... .... ... ....
#. .... #... .... ...# .... .## ....
.# .... #... .... ...# .... #.. ....
.. .##. ###. .### .### .##. ### .###
.. ...# #..# #... #..# #..# #.. #..#
.. .### #..# #... #..# #### #.. #..#
.. #..# #..# #... #..# #... #.. #..#
.. .### ###. .### .### .### #.. .###
.. .... .... .... .... .... ... ...#
.. .... .... .... .... .... ... .##.

h    i j   k    l  m     n    o
.... . ... .... .. ..... .... ....
#... # ..# #... #. ..... .... ....
#... . ... #... #. ..... .... ....
###. # ..# #..# #. ##.#. ###. .##.
#..# # ..# #.#. #. #.#.# #..# #..#
#..# # ..# ##.. #. #.#.# #..# #..#
#..# # ..# #.#. #. #.#.# #..# #..#
#..# # ..# #..# .# #.#.# #..# .##.
.... . ..# .... .. ..... .... ....
.... . ##. .... .. ..... .... ....

p    q    r    s    t   u    v     w
.... .... .... .... ... .... ..... .....
.... .... .... .... ... .... ..... .....
.... .... .... .... .#. .... ..... .....
###. .### #.## .### ### #..# #...# #...#
#..# #..# ##.. #... .#. #..# #...# #...#
#..# #..# #... .##. .#. #..# .#.#. #.#.#
#..# #..# #... ...# .#. #..# .#.#. #.#.#
###. .### #... ###. ..# .### ..#.. .#.#.
#... ...# .... .... ... .... ..... .....
#... ...# .... .... ... .... ..... .....

x     y    z    {    | }    ~
..... .... .... .... . .... .....
..... .... .... ..## # ##.. .....
..... .... .... .#.. # ..#. .....
#...# #..# #### .#.. # ..#. .#...
.#.#. #..# ..#. #... # ...# #.#.#
..#.. #..# .#.. .#.. # ..#. ...#.
.#.#. #..# #... .#.. # ..#. .....
#...# .### #### ..## # ##.. .....
..... ...# .... .... # .... .....
..... .##. .... .... . .... .....
)sheet";

// The condensed toolbar glyphs (sizes 1 and 2): narrower capitals, digits and
// blank; every character not given here is drawn as in the regular sheet.
constexpr std::string_view kCondensedSheet = R"sheet(
   0    2    3    4    5    6    7
.. .... .... .... .... .... .... ....
.. .##. .##. .##. ...# #### .##. ####
.. #..# #..# #..# ..## #... #... ...#
.. #..# ...# ...# .#.# ###. #... ...#
.. #..# ..#. .##. #..# ...# ###. ..#.
.. #..# .#.. ...# #### ...# #..# .#..
.. #..# #... #..# ...# #..# #..# .#..
.. .##. #### .##. ...# .##. .##. .#..
.. .... .... .... .... .... .... ....
.. .... .... .... .... .... .... ....

8    9    A    B    C    D    E   F
.... .... .... .... .... .... ... ...
.##. .##. .##. ###. .##. ###. ### ###
#..# #..# #..# #..# #..# #..# #.. #..
#..# #..# #..# #..# #... #..# #.. #..
.##. .### #### ###. #... #..# ##. ##.
#..# ...# #..# #..# #... #..# #.. #..
#..# ...# #..# #..# #..# #..# #.. #..
.##. .##. #..# ###. .##. ###. ### #..
.... .... .... .... .... .... ... ...
.... .... .... .... .... .... ... ...

G    H    K    L   N    O    P    Q
.... .... .... ... .... .... .... ....
.##. #..# #..# #.. #..# .##. ###. .##.
#..# #..# #..# #.. #..# #..# #..# #..#
#... #..# #.#. #.. ##.# #..# #..# #..#
#.## #### ##.. #.. #.## #..# ###. #..#
#..# #..# #.#. #.. #..# #..# #... #..#
#..# #..# #..# #.. #..# #..# #... #.#.
.### #..# #..# ### #..# .##. #... .#.#
.... .... .... ... .... .... .... ....
.... .... .... ... .... .... .... ....

R    S    U    Z
.... .... .... ....
###. .##. #..# ####
#..# #..# #..# ...#
#..# #... #..# ...#
###. .##. #..# ..#.
#.#. ...# #..# .#..
#..# #..# #..# #...
#..# .##. .##. ####
.... .... .... ....
.... .... .... ....
)sheet";

struct GlyphBitmap {
  bool defined = false;
  int width = 0;
  std::array<std::uint8_t, kCellRows> rows{};  // bit c is column c

  constexpr bool at(int x, int y) const {
    return x >= 0 && x < width && y >= 0 && y < kCellRows && ((rows[static_cast<std::size_t>(y)] >> x) & 1) != 0;
  }
};
using Sheet = std::array<GlyphBitmap, kGlyphCount>;

// Deliberately not constexpr: reaching it while a sheet is read at compile
// time makes the build fail at the faulty sheet.
void MalformedSheet() {}

constexpr std::size_t kMaxLine = 120;

constexpr bool IsPixel(char c) { return c == '.' || c == '#'; }

// Reads a sheet: every glyph's columns must line up in all ten rows.
constexpr Sheet ReadSheet(std::string_view text) {
  Sheet sheet{};
  std::size_t pos = 0;
  auto nextLine = [&]() {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    return line;
  };
  while (pos < text.size()) {
    const std::string_view header = nextLine();
    if (header.empty()) continue;
    std::array<std::string_view, kCellRows> rows{};
    for (auto& row : rows) {
      if (pos >= text.size()) MalformedSheet();  // a block is short of rows
      row = nextLine();
      if (row.size() != rows[0].size()) MalformedSheet();  // rows of one block differ in length
      for (std::size_t c = 0; c < row.size(); ++c) {
        if ((row[c] == ' ') != (rows[0][c] == ' ')) MalformedSheet();  // glyph columns do not line up
      }
    }
    if (header.size() > kMaxLine || rows[0].size() > kMaxLine) MalformedSheet();
    std::array<bool, kMaxLine> glyphStarts{};
    std::size_t col = 0;
    while (col < rows[0].size()) {
      if (rows[0][col] == ' ') {
        ++col;
        continue;
      }
      const std::size_t start = col;
      while (col < rows[0].size() && rows[0][col] != ' ') ++col;
      const int width = static_cast<int>(col - start);
      if (width > kMaxGlyphWidth) MalformedSheet();
      const char ch = start < header.size() ? header[start] : ' ';
      if (start < header.size()) glyphStarts[start] = true;
      if (ch < kFirstChar || ch > kLastChar) MalformedSheet();
      GlyphBitmap& glyph = sheet[static_cast<std::size_t>(ch - kFirstChar)];
      if (glyph.defined) MalformedSheet();  // the character has two glyphs
      glyph.defined = true;
      glyph.width = width;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int x = 0; x < width; ++x) {
          const char c = rows[r][start + static_cast<std::size_t>(x)];
          if (!IsPixel(c)) MalformedSheet();
          if (c == '#') glyph.rows[r] = static_cast<std::uint8_t>(glyph.rows[r] | (1u << x));
        }
      }
    }
    for (std::size_t h = 0; h < header.size(); ++h) {
      if (header[h] != ' ' && !glyphStarts[h]) MalformedSheet();  // a character stands above no glyph's first column
    }
  }
  return sheet;
}

struct Stroke {
  std::int8_t x1, y1, x2, y2;  // cell coordinates; a point when both ends meet
};

struct StrokedGlyph {
  int width = 0;
  int count = 0;
  std::array<Stroke, kMaxStrokes> strokes{};
};
using StrokedFont = std::array<StrokedGlyph, kGlyphCount>;

constexpr void AddStroke(StrokedGlyph& out, int x1, int y1, int x2, int y2) {
  if (out.count == kMaxStrokes) MalformedSheet();  // a glyph too busy for kMaxStrokes
  out.strokes[static_cast<std::size_t>(out.count++)] = {static_cast<std::int8_t>(x1), static_cast<std::int8_t>(y1),
                                                         static_cast<std::int8_t>(x2), static_cast<std::int8_t>(y2)};
}

// Two diagonal neighbours are joined by a diagonal stroke only when no pixel
// already turns the corner between them.
constexpr bool DiagonalLink(const GlyphBitmap& g, int x, int y, int dx) {
  return g.at(x, y) && g.at(x + dx, y + 1) && !g.at(x + dx, y) && !g.at(x, y + 1);
}

// The strokes of one glyph: every maximal horizontal and vertical run of two
// or more pixels, every maximal chain of diagonal links, and a point for each
// pixel left alone. Strokes that meet share their corner pixel, so scaled
// glyphs stay joined.
constexpr StrokedGlyph Strokes(const GlyphBitmap& g) {
  StrokedGlyph out;
  out.width = g.width;
  std::array<std::uint8_t, kCellRows> covered{};
  auto cover = [&](int x, int y) {
    covered[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(covered[static_cast<std::size_t>(y)] | (1u << x));
  };
  for (int y = 0; y < kCellRows; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (!g.at(x, y) || g.at(x - 1, y)) continue;
      int end = x;
      while (g.at(end + 1, y)) ++end;
      if (end == x) continue;
      AddStroke(out, x, y, end, y);
      for (int i = x; i <= end; ++i) cover(i, y);
    }
  }
  for (int x = 0; x < g.width; ++x) {
    for (int y = 0; y < kCellRows; ++y) {
      if (!g.at(x, y) || g.at(x, y - 1)) continue;
      int end = y;
      while (g.at(x, end + 1)) ++end;
      if (end == y) continue;
      AddStroke(out, x, y, x, end);
      for (int i = y; i <= end; ++i) cover(x, i);
    }
  }
  for (const int dx : {1, -1}) {
    for (int y = 0; y < kCellRows; ++y) {
      for (int x = 0; x < g.width; ++x) {
        if (!DiagonalLink(g, x, y, dx) || DiagonalLink(g, x - dx, y - 1, dx)) continue;
        int ex = x, ey = y;
        while (DiagonalLink(g, ex, ey, dx)) {
          ex += dx;
          ++ey;
        }
        AddStroke(out, x, y, ex, ey);
        for (int i = 0; i <= ey - y; ++i) cover(x + dx * i, y + i);
      }
    }
  }
  for (int y = 0; y < kCellRows; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (g.at(x, y) && ((covered[static_cast<std::size_t>(y)] >> x) & 1) == 0) AddStroke(out, x, y, x, y);
    }
  }
  return out;
}

// Every printable character from the overrides if they have it, else from the
// base sheet, which must have them all.
constexpr StrokedFont BuildFont(const Sheet& base, const Sheet& overrides) {
  StrokedFont font{};
  for (std::size_t i = 0; i < font.size(); ++i) {
    const GlyphBitmap& g = overrides[i].defined ? overrides[i] : base[i];
    if (!g.defined) MalformedSheet();  // the base sheet lacks a printable character
    font[i] = Strokes(g);
  }
  return font;
}

constexpr Sheet kRegularGlyphs = ReadSheet(kRegularSheet);
constexpr StrokedFont kRegularFont = BuildFont(kRegularGlyphs, Sheet{});
constexpr StrokedFont kCondensedFont = BuildFont(kRegularGlyphs, ReadSheet(kCondensedSheet));

struct Style {
  const StrokedFont* font;
  int scale;
};

// Size 0 is the regular font at 1x; sizes 1 and 2 the condensed one; sizes 3
// to 10 the regular font scaled 1x to 8x.
Style StyleFor(int size) {
  size = std::clamp(size, 0, 10);
  if (size == 0) return {&kRegularFont, 1};
  if (size <= 2) return {&kCondensedFont, 1};
  return {&kRegularFont, size - 2};
}

const StrokedGlyph& GlyphFor(const Style& style, char ch) {
  const int code = static_cast<unsigned char>(ch);
  const int index = code >= kFirstChar && code <= kLastChar ? code - kFirstChar : 0;  // others as a blank
  return (*style.font)[static_cast<std::size_t>(index)];
}

int Advance(const Style& style, const StrokedGlyph& glyph) { return (glyph.width + 1) * style.scale; }

}  // namespace

void StrokedTextSegments(int x, int y, int size, std::string_view text, std::vector<StrokeSegment>& out) {
  const Style style = StyleFor(size);
  const int k = style.scale;
  for (char ch : text) {
    const StrokedGlyph& glyph = GlyphFor(style, ch);
    for (int i = 0; i < glyph.count; ++i) {
      const Stroke& s = glyph.strokes[static_cast<std::size_t>(i)];
      const int x1 = x + s.x1 * k, y1 = y + s.y1 * k, x2 = x + s.x2 * k, y2 = y + s.y2 * k;
      if (x1 == x2 && y1 == y2 && k > 1) {
        // A dot grows into a small square of short lines.
        const int side = (k + 1) / 2;
        for (int r = 0; r < side; ++r) out.push_back({x1, y1 + r, x1 + side - 1, y1 + r});
      } else {
        out.push_back({x1, y1, x2, y2});
      }
    }
    x += Advance(style, glyph);
  }
}

int StrokedTextWidth(int size, std::string_view text) {
  const Style style = StyleFor(size);
  int width = 0;
  for (char ch : text) width += Advance(style, GlyphFor(style, ch));
  return width;
}

int StrokedTextHeight(int size) { return kCellRows * StyleFor(size).scale; }

}  // namespace tesserak::platform
