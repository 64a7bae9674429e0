// The two built-in fonts: font 0, the 8 x 8 bitmap font of code page 437, and
// font 2, the small stroked font drawn with lines.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tesserak::platform {

// One glyph of font 0: eight rows, top first; bit 7 of a row is its leftmost pixel.
using Glyph8x8 = std::array<std::uint8_t, 8>;
const std::array<Glyph8x8, 256>& Font8x8();

struct StrokeSegment {
  int x1, y1, x2, y2;  // screen pixels, both ends drawn
};

// Font 2. Text is placed by the top-left corner of its first character cell.
// Size 0 has about 6 pixels of advance and at most 10 pixels of height
// (descenders included); size 2 is the smaller toolbar size. Characters outside
// printable ASCII advance like a blank and draw nothing.
void StrokedTextSegments(int x, int y, int size, std::string_view text, std::vector<StrokeSegment>& out);
int StrokedTextWidth(int size, std::string_view text);
int StrokedTextHeight(int size);

}  // namespace tesserak::platform
