// Where stroked text puts its pixels, computed from the font's strokes.
#pragma once

#include <algorithm>
#include <climits>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

namespace tesserak::testing {

// A rectangle by its inclusive corners; empty until a pixel is added.
struct InkBox {
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  bool empty() const { return x1 > x2; }
  void add(int x, int y) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  void add(const InkBox& b) {
    if (!b.empty()) add(b.x1, b.y1), add(b.x2, b.y2);
  }
  bool intersects(const InkBox& b) const {
    return !empty() && !b.empty() && x1 <= b.x2 && b.x1 <= x2 && y1 <= b.y2 && b.y1 <= y2;
  }
  bool inside(const InkBox& b) const { return empty() || (x1 >= b.x1 && x2 <= b.x2 && y1 >= b.y1 && y2 <= b.y2); }
};

inline std::ostream& operator<<(std::ostream& os, const InkBox& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

// The pixels the text's strokes cover: a line's pixels lie between its ends.
inline InkBox InkOf(int x, int y, int size, std::string_view text) {
  std::vector<platform::StrokeSegment> segments;
  platform::StrokedTextSegments(x, y, size, text, segments);
  InkBox box;
  for (const platform::StrokeSegment& s : segments) box.add(s.x1, s.y1), box.add(s.x2, s.y2);
  return box;
}

// Text drawn as ShadowText draws it: a black copy at (x - 1, y + 1) beneath.
inline InkBox ShadowInkOf(int x, int y, int size, std::string_view text) {
  InkBox box = InkOf(x, y, size, text);
  box.add(InkOf(x - 1, y + 1, size, text));
  return box;
}

}  // namespace tesserak::testing
