// Placeholder until the stroked font lands: advances without drawing.
#include "fonts.h"

namespace tesserak::platform {

void StrokedTextSegments(int, int, int, std::string_view, std::vector<StrokeSegment>&) {}
int StrokedTextWidth(int size, std::string_view text) {
  return static_cast<int>(text.size()) * (size == 0 ? 6 : 4);
}
int StrokedTextHeight(int size) { return size == 0 ? 10 : 7; }

}  // namespace tesserak::platform
