// The two built-in fonts: the stroked font's metrics and glyph boxes, the
// editor's labels laid out at their real positions, and the code page 437
// glyphs of the bitmap font that the editor relies on.
//
// With TESSERAK_FONT_PICTURES set to a folder, the layout test also writes
// layout.png (1x), layout-3x.png and glyphs-3x.png there for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"
#include "platform/screenshot.h"
#include "pngimage/pngimage.h"
#include "tests/support/headless_fixture.h"
#include "toolkit/pictures.h"
#include "toolkit/primitives.h"

namespace tesserak {
namespace {

using platform::StrokedTextHeight;
using platform::StrokedTextSegments;
using platform::StrokedTextWidth;
using platform::StrokeSegment;

struct Box {
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;  // inclusive
  bool empty() const { return x1 > x2; }
  void add(int x, int y) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  void add(const Box& b) {
    if (!b.empty()) add(b.x1, b.y1), add(b.x2, b.y2);
  }
  bool intersects(const Box& b) const { return !empty() && !b.empty() && x1 <= b.x2 && b.x1 <= x2 && y1 <= b.y2 && b.y1 <= y2; }
  bool inside(const Box& b) const { return empty() || (x1 >= b.x1 && x2 <= b.x2 && y1 >= b.y1 && y2 <= b.y2); }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

// The pixels the text's strokes cover: a line's pixels lie between its ends.
Box InkOf(int x, int y, int size, std::string_view text) {
  std::vector<StrokeSegment> segments;
  StrokedTextSegments(x, y, size, text, segments);
  Box box;
  for (const StrokeSegment& s : segments) box.add(s.x1, s.y1), box.add(s.x2, s.y2);
  return box;
}

// Text drawn as ShadowText draws it: a black copy at (x - 1, y + 1) beneath.
Box ShadowInkOf(int x, int y, int size, std::string_view text) {
  Box box = InkOf(x, y, size, text);
  box.add(InkOf(x - 1, y + 1, size, text));
  return box;
}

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
  // The file name bar's label ends before its text field at x 160.
  EXPECT_LT(ShadowInkOf(75, 73, 0, "Icon Filename").x2, 160);
  EXPECT_LE(75 + StrokedTextWidth(0, "Icon Filename"), 160);
}

TEST(StrokedFont, ToolbarCaptionsFitTheirFrames) {
  struct Caption {
    std::string_view text;
    int x, frameLeft;
  };
  for (const Caption& c : {Caption{"NEW", 34, 20}, Caption{"OPEN", 88, 75}, Caption{"SAVE", 142, 130},
                           Caption{"SAVE AS", 192, 185}, Caption{"QUIT", 253, 240}}) {
    SCOPED_TRACE(std::string(c.text));
    // One pixel inside the frame lines, below the picture and above the
    // frame's lower edge at y 55, the black copy included.
    const Box inside{c.frameLeft + 1, 46, c.frameLeft + 39, 54};
    const Box ink = ShadowInkOf(c.x, 46, 2, c.text);
    EXPECT_TRUE(ink.inside(inside)) << ink << " not inside " << inside;
    EXPECT_LE(c.x + StrokedTextWidth(2, c.text), c.frameLeft + 40);
  }
  // The toolbar size is the smaller one: about 7 rows of capitals and 4 to 5
  // pixels of advance.
  const Box caps = InkOf(0, 0, 2, "NEW OPEN SAVE AS QUIT");
  EXPECT_EQ(caps.y2 - caps.y1 + 1, 7);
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

// --- The editor's labels at their real positions

struct Label {
  int x, y, size, colour;
  std::string_view text;
  Box area;  // the panel or bar it belongs to, without its edge lines
};

constexpr Box kTitleBar{6, 2, 635, 14};
constexpr Box kToolbar{6, 17, 635, 65};
constexpr Box kFileNameBar{6, 67, 635, 91};
constexpr Box kWorkPanel{171, 121, 499, 339};
constexpr Box kAdjustPanel{6, 364, 635, 412};
constexpr Box kLowerPanel{6, 414, 635, 463};
constexpr Box kBottomBar{6, 465, 635, 478};

const std::vector<Label>& EditorLabels() {
  static const std::vector<Label> labels = {
      {10, 2, 0, 10, "TESSERAK Ver 1.22b", kTitleBar},
      {120, 2, 0, 10, "  - A Programmer's Icon Editor", kTitleBar},
      {34, 46, 2, 14, "NEW", kToolbar},
      {88, 46, 2, 14, "OPEN", kToolbar},
      {142, 46, 2, 14, "SAVE", kToolbar},
      {192, 46, 2, 14, "SAVE AS", kToolbar},
      {253, 46, 2, 14, "QUIT", kToolbar},
      {75, 73, 0, 11, "Icon Filename", kFileNameBar},
      {410, 140, 0, 15, "Preview", kWorkPanel},
      {408, 270, 0, 10, "Front", kWorkPanel},
      {463, 270, 0, 10, "Back", kWorkPanel},
      {390, 290, 0, 11, "Color Palette", kWorkPanel},
      {35, 374, 0, 10, "Icon", kAdjustPanel},
      {15, 387, 0, 10, "Adjustment", kAdjustPanel},
      {203, 382, 0, 7, "Float", kAdjustPanel},
      {203, 395, 0, 7, "Sink", kAdjustPanel},
      {323, 382, 0, 7, "1 pixel", kAdjustPanel},
      {323, 395, 0, 7, "2 pixel", kAdjustPanel},
      {453, 382, 0, 7, "Increase", kAdjustPanel},
      {453, 395, 0, 7, "Decrease", kAdjustPanel},
      {175, 366, 0, 10, "Button Effect", kAdjustPanel},
      {295, 366, 0, 10, "Shadow Effect", kAdjustPanel},
      {435, 366, 0, 10, "Color Value", kAdjustPanel},
      {572, 378, 0, 10, "Invert", kAdjustPanel},
      {575, 390, 0, 10, "Color", kAdjustPanel},
      {35, 418, 0, 10, "Icon Flip", kLowerPanel},
      {45, 434, 0, 7, "Vertical", kLowerPanel},
      {45, 446, 0, 7, "Horizon", kLowerPanel},
      {135, 418, 0, 10, "Icon Rotate", kLowerPanel},
      {140, 434, 0, 7, "Clock Wise", kLowerPanel},
      {140, 446, 0, 7, "Counter Clock", kLowerPanel},
      {435, 418, 0, 10, "Generate Source Code", kLowerPanel},
      {420, 434, 0, 7, "Quick Basic", kLowerPanel},
      {520, 434, 0, 7, "Turbo Pascal", kLowerPanel},
      {520, 446, 0, 7, "Turbo C", kLowerPanel},
      // The editor's contact addresses, of about the editor's length.
      {410, 465, 0, 11, "qorvin@tesserak.example", kBottomBar},
      {130, 465, 0, 11, "http://www.tesserak.example/", kBottomBar},
  };
  return labels;
}

// Controls beside the labels: bevels, buttons, dots, frames' insides, pictures.
const std::vector<Box>& EditorControls() {
  static const std::vector<Box> controls = [] {
    std::vector<Box> c = {
        {624, 4, 633, 13},    // close box
        {160, 71, 560, 88},   // file name field
        {180, 130, 380, 330}, // editing grid
        {413, 155, 463, 205}, // preview frame
        {410, 220, 470, 238}, // Clear
        {395, 272, 403, 280}, // Front box
        {450, 272, 458, 280}, // Back box
        {390, 307, 491, 330}, // swatches
        {96, 369, 108, 381},  {96, 395, 108, 407}, {81, 382, 93, 394}, {111, 382, 123, 394},  // shift arrows
        {559, 388, 565, 394},                                                                 // Invert Color
        {380, 467, 395, 476}, {100, 465, 117, 479},                                           // mail, web
    };
    for (int left : {191, 309, 439}) c.push_back({left, 386, left + 6, 392}), c.push_back({left, 399, left + 6, 405});
    for (auto [x, y] : {std::pair{32, 437}, {32, 449}, {127, 437}, {127, 449}, {407, 437}, {507, 437}, {507, 449}})
      c.push_back({x, y, x + 7, y + 7});
    // The toolbar frames' lines: captions stay one pixel inside.
    for (int left : {20, 75, 130, 185, 240}) {
      c.push_back({left, 25, left + 40, 25}), c.push_back({left, 55, left + 40, 55});
      c.push_back({left, 25, left, 55}), c.push_back({left + 40, 25, left + 40, 55});
    }
    return c;
  }();
  return controls;
}

// Draws the editor's screen around the labels: bars, panels, frames, pictures,
// controls, then every label as ShadowText.
void DrawLayout(platform::Platform& p) {
  using namespace toolkit;
  DrawBackdrop(p, 2, 7, 1);
  FillPanel(p, 170, 120, 330, 220, 7, 0);
  Bevel(p, 170, 120, 330, 220, 1);
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 40; ++r) FrameRect(p, 180 + 5 * c, 130 + 5 * r, 5, 5, 8, 1);
  Bevel(p, 413, 155, 50, 50, 1);
  for (int k = 0; k < 8; ++k) {
    FillPanel(p, 390 + 13 * k, 307, 10, 10, k, 0), Bevel(p, 390 + 13 * k, 307, 10, 10, 1);
    FillPanel(p, 390 + 13 * k, 320, 10, 10, k + 8, 0), Bevel(p, 390 + 13 * k, 320, 10, 10, 1);
  }
  Bevel(p, 390, 307, 10, 10, 0);
  Bevel(p, 395, 272, 8, 8, 0);
  Bevel(p, 450, 272, 8, 8, 1);
  FillPanel(p, 624, 4, 8, 8, 7, 0);
  p.setColour(0);
  p.line(624, 4, 631, 11), p.line(633, 4, 626, 11);
  Bevel(p, 624, 4, 9, 9, 1);
  p.setColour(0);
  DrawButton(p, "Clear", 410, 220, 0, 1);
  FillPanel(p, 6, 16, 629, 50, 8, 0), FillPanel(p, 6, 413, 629, 50, 8, 0), FillPanel(p, 6, 362, 629, 50, 8, 0);
  p.setColour(7);
  for (int y : {361, 363, 66, 413}) p.line(6, y, 635, y);
  DrawMailPicture(p, 380, 467);
  DrawWebPicture(p, 100, 465);
  for (auto [x, y] : {std::pair{32, 437}, {32, 449}, {127, 437}, {127, 449}, {407, 437}, {507, 437}, {507, 449}})
    RadioDot(p, x, y, 1);
  struct Arrow {
    int x, y;
    char glyph;
    int gx, gy;
  };
  for (const Arrow& a : {Arrow{97, 370, 30, 99, 371}, Arrow{97, 396, 31, 99, 398}, Arrow{82, 383, 17, 83, 384},
                         Arrow{112, 383, 16, 115, 384}}) {
    FillPanel(p, a.x, a.y, 10, 10, 7, 0), Bevel(p, a.x - 1, a.y - 1, 12, 12, 1);
    ShadowText(p, a.gx, a.gy, 8, std::string(1, a.glyph));
  }
  for (int left : {191, 309, 439}) {
    FillPanel(p, left + 1, 387, 4, 4, 7, 0), Bevel(p, left, 386, 6, 6, 1);
    FillPanel(p, left + 1, 400, 4, 4, 7, 0), Bevel(p, left, 399, 6, 6, 1);
  }
  FillPanel(p, 560, 389, 4, 4, 7, 0), Bevel(p, 559, 388, 6, 6, 1);
  FrameRect(p, 20, 25, 40, 30, 7, 1), DrawNewPicture(p, 33, 28);
  FrameRect(p, 75, 25, 40, 30, 7, 1), DrawOpenPicture(p, 87, 32);
  FrameRect(p, 130, 25, 40, 30, 7, 1), DrawSavePicture(p, 140, 28);
  FrameRect(p, 185, 25, 40, 30, 7, 1), DrawSaveAsPicture(p, 195, 28);
  FrameRect(p, 240, 25, 40, 30, 7, 1), DrawQuitPicture(p, 255, 30);
  FillPanel(p, 6, 67, 629, 25, 8, 0);
  TextField(p, 160, 71, 400, 16, "");
  p.setColour(7);
  p.line(6, 92, 635, 92);
  for (const Label& l : EditorLabels()) {
    p.setTextStyle(2, 0, l.size);
    ShadowText(p, l.x, l.y, l.colour, l.text);
  }
  p.setTextStyle(0, 0, 0);
}

pngimage::Image Enlarged(const pngimage::Image& image, int factor) {
  pngimage::Image out;
  out.width = image.width * factor, out.height = image.height * factor, out.channels = image.channels;
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height * out.channels));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < out.channels; ++c)
        out.pixels[static_cast<std::size_t>((y * out.width + x) * out.channels + c)] =
            image.pixels[static_cast<std::size_t>(((y / factor) * image.width + x / factor) * image.channels + c)];
  return out;
}

void WritePng(const pngimage::Image& image, const std::string& path) {
  const auto file = pngimage::EncodePng(image);
  ASSERT_TRUE(file.has_value());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(file->data(), 1, file->size(), f);
  std::fclose(f);
}

TEST(StrokedFont, EditorLabelsKeepClearOfEachOtherAndTheControls) {
  const auto& labels = EditorLabels();
  std::vector<Box> inks;
  for (const Label& l : labels) inks.push_back(ShadowInkOf(l.x, l.y, l.size, l.text));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(std::string(labels[i].text));
    ASSERT_FALSE(inks[i].empty());
    EXPECT_TRUE(inks[i].inside(labels[i].area)) << inks[i] << " not inside " << labels[i].area;
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(inks[i].intersects(inks[j])) << inks[i] << " meets " << labels[j].text << " " << inks[j];
    for (const Box& control : EditorControls())
      EXPECT_FALSE(inks[i].intersects(control)) << inks[i] << " meets the control at " << control;
  }

  // The same screen drawn for a look by eye.
  testing::HeadlessPlatform host;
  host.enterGraphics();
  DrawLayout(host.platform());
  const char* folder = std::getenv("TESSERAK_FONT_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  const std::string dir(folder);
  const pngimage::Image layout = platform::ScreenImage(host.platform().screen(), host.platform().dac());
  WritePng(layout, dir + "/layout.png");
  WritePng(Enlarged(layout, 3), dir + "/layout-3x.png");

  // Every printable character in sizes 0, 2 and 4, on the panel colours.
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
  WritePng(Enlarged(platform::ScreenImage(p.screen(), p.dac()), 3), dir + "/glyphs-3x.png");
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
