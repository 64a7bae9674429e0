// The icon canvas: 84 x 84 colour numbers, both indices -22..61; cells 0..39
// are the icon, the rest is the margin that shifts move cells through.
#pragma once

#include <array>
#include <cstdint>

namespace tesserak::editor {

inline constexpr int kCanvasMin = -22;
inline constexpr int kCanvasMax = 61;
inline constexpr int kCanvasSide = kCanvasMax - kCanvasMin + 1;  // 84
inline constexpr int kIconLast = 39;

class Canvas {
 public:
  static bool inside(int x, int y) {
    return x >= kCanvasMin && x <= kCanvasMax && y >= kCanvasMin && y <= kCanvasMax;
  }
  static bool visible(int x, int y) { return x >= 0 && x <= kIconLast && y >= 0 && y <= kIconLast; }

  // x is the column, y the row; both must be inside().
  std::int16_t at(int x, int y) const { return cells_[index(x, y)]; }
  std::int16_t& at(int x, int y) { return cells_[index(x, y)]; }
  void fill(std::int16_t colour) { cells_.fill(colour); }

  friend bool operator==(const Canvas&, const Canvas&) = default;

 private:
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(x - kCanvasMin) * kCanvasSide + static_cast<std::size_t>(y - kCanvasMin);
  }
  std::array<std::int16_t, kCanvasSide * kCanvasSide> cells_{};
};

}  // namespace tesserak::editor
