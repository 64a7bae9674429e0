// Canvases for the transformation tests: random ones, and the cells where two
// differ, inside the icon or in the margin around it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/icon_transforms.h"

namespace tesserak::editor {

inline constexpr int kRuns = 40;

// A canvas of one colour, margin included.
inline Canvas Filled(std::int16_t colour) {
  Canvas canvas;
  canvas.fill(colour);
  return canvas;
}

inline Canvas RandomCanvas(std::mt19937& rng, const std::vector<int>& colours) {
  Canvas canvas;
  for (int x = kCanvasMin; x <= kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y)
      canvas.at(x, y) = static_cast<std::int16_t>(colours[rng() % colours.size()]);
  return canvas;
}

inline Canvas RandomCanvas(std::mt19937& rng) {
  return RandomCanvas(rng, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

// Cells of columns x1..x2 and rows y1..y2 that differ between a and b, as
// "(x,y)" texts so that a failure shows where.
inline std::vector<std::string> Differences(const Canvas& a, const Canvas& b, int x1, int x2, int y1, int y2) {
  std::vector<std::string> cells;
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y)
      if (a.at(x, y) != b.at(x, y)) cells.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return cells;
}

inline std::vector<std::string> IconDifferences(const Canvas& a, const Canvas& b) {
  return Differences(a, b, 0, kIconLast, 0, kIconLast);
}

// Margin cells (outside 0..39 x 0..39) that differ.
inline std::vector<std::string> MarginDifferences(const Canvas& a, const Canvas& b) {
  std::vector<std::string> cells;
  for (int x = kCanvasMin; x <= kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y)
      if (!Canvas::visible(x, y) && a.at(x, y) != b.at(x, y))
        cells.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return cells;
}

struct Shifter {
  Canvas canvas;
  std::int16_t shiftX = 0;
  std::int16_t shiftY = 0;
  bool shift(char direction) { return ShiftCells(canvas, direction, shiftX, shiftY); }
  int shift(char direction, int times) {
    int accepted = 0;
    for (int i = 0; i < times; ++i) accepted += shift(direction);
    return accepted;
  }
};

// A shifter over a random canvas.
inline Shifter RandomShifter(unsigned seed) {
  std::mt19937 rng(seed);
  return Shifter{RandomCanvas(rng)};
}

}  // namespace tesserak::editor
