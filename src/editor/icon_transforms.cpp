/*
 * Rewrites the colour numbers of a canvas in place. The icon is the square from 0 to kIconLast,
 * with a margin around it. ShiftCells moves the whole canvas, so cells pushed off the icon wait in
 * the margin and can come back; the other functions work on the icon square, and only CastShadow
 * can reach beyond it. A cell equal to the back colour counts as unpainted for shadows, colour
 * steps and inversion. Flips and turns build their result in a separate grid first, since a cell's
 * new place may hold one not yet read.
 */
#include "editor/icon_transforms.h"

#include <array>

namespace tesserak::editor {
namespace {

constexpr int kIconSide = kIconLast + 1;  // 40
constexpr int kRingFirstRow = kCanvasMin + 1;  // rows -21..60 wrap horizontally
constexpr int kRingLastRow = kCanvasMax - 1;

constexpr std::int16_t kBlack = 0;
constexpr std::int16_t kLightGrey = 7;
constexpr std::int16_t kDarkGrey = 8;
constexpr std::int16_t kWhite = 15;

// Every cell up to the last of column 60 takes the one after it in
// column-by-column order; column 61 stays.
void ShiftUp(Canvas& canvas) {
  for (int x = kCanvasMin; x < kCanvasMax; ++x) {
    for (int y = kCanvasMin; y < kCanvasMax; ++y) canvas.at(x, y) = canvas.at(x, y + 1);
    // Column x + 1 has not moved yet, so this is its original top cell: (0, 61) takes (1, -22).
    canvas.at(x, kCanvasMax) = canvas.at(x + 1, kCanvasMin);
  }
}

// Every cell from the last one back to the first of column -21 takes the one
// before it in column-by-column order; column -22 stays.
void ShiftDown(Canvas& canvas) {
  // Runs backwards so that each cell is read before it is overwritten.
  for (int x = kCanvasMax; x > kCanvasMin; --x) {
    for (int y = kCanvasMax; y > kCanvasMin; --y) canvas.at(x, y) = canvas.at(x, y - 1);
    canvas.at(x, kCanvasMin) = canvas.at(x - 1, kCanvasMax);
  }
}

void ShiftLeft(Canvas& canvas) {
  // Column 61 is the buffer for the wrap: it takes column -21, and the move below carries that
  // into column 60.
  for (int y = kRingFirstRow; y <= kRingLastRow; ++y) canvas.at(kCanvasMax, y) = canvas.at(kCanvasMin + 1, y);
  for (int x = kCanvasMin; x < kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) canvas.at(x, y) = canvas.at(x + 1, y);
}

void ShiftRight(Canvas& canvas) {
  // Here column 60 goes into column -22, from where the move brings it to column -21.
  for (int y = kRingFirstRow; y <= kRingLastRow; ++y) canvas.at(kCanvasMin, y) = canvas.at(kCanvasMax - 1, y);
  for (int x = kCanvasMax; x > kCanvasMin; --x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) canvas.at(x, y) = canvas.at(x - 1, y);
}

}  // namespace

bool ShiftCells(Canvas& canvas, char direction, std::int16_t& shiftX, std::int16_t& shiftY) {
  switch (direction) {
    case 'U':
      // At -39 a further 'U' is refused with cells and count untouched, while 'D' still works and
      // gives -38.
      if (shiftY <= -kShiftLimit) return false;
      ShiftUp(canvas);
      --shiftY;
      return true;
    case 'D':
      if (shiftY >= kShiftLimit) return false;
      ShiftDown(canvas);
      ++shiftY;
      return true;
    case 'L':
      if (shiftX <= -kShiftLimit) return false;
      ShiftLeft(canvas);
      --shiftX;
      return true;
    case 'R':
      if (shiftX >= kShiftLimit) return false;
      ShiftRight(canvas);
      ++shiftX;
      return true;
    default:
      return false;
  }
}

void DrawButtonEdge(Canvas& canvas, int style) {
  const std::int16_t first = style == 1 ? kWhite : kBlack;
  const std::int16_t second = style == 1 ? kBlack : kWhite;
  for (int x = 0; x <= kIconLast; ++x) canvas.at(x, 0) = first;
  for (int y = 1; y <= kIconLast; ++y) canvas.at(0, y) = first;
  // Drawn after the left column, so the bottom left corner takes the second colour; the right
  // column starts at row 1 and leaves the top right corner in the first.
  for (int x = 0; x <= kIconLast; ++x) canvas.at(x, kIconLast) = second;
  for (int y = 1; y <= kIconLast; ++y) canvas.at(kIconLast, y) = second;
}

void CastShadow(Canvas& canvas, int distance, int backColour) {
  const std::int16_t shadow = backColour == kBlack ? kDarkGrey : kBlack;
  // Marks are taken before any shadow is cast, so shadows cast none of their own.
  std::array<std::array<bool, kIconSide>, kIconSide> painted{};
  for (int y = 0; y <= kIconLast; ++y)
    for (int x = 0; x <= kIconLast; ++x) painted[y][x] = canvas.at(x, y) != backColour;
  for (int y = 0; y <= kIconLast; ++y) {
    for (int x = 0; x <= kIconLast; ++x) {
      const int targetX = x + distance;
      const int targetY = y + distance;
      // With distance 2, cell (39, 39) aims at (41, 41) in the margin; a target off the canvas is
      // dropped.
      if (!painted[y][x] || !Canvas::inside(targetX, targetY)) continue;
      std::int16_t& target = canvas.at(targetX, targetY);
      if (target == backColour) target = shadow;
    }
  }
}

void StepColours(Canvas& canvas, char sign, int backColour) {
  if (sign != '+' && sign != '-') return;
  for (int y = 0; y <= kIconLast; ++y) {
    for (int x = 0; x <= kIconLast; ++x) {
      std::int16_t& cell = canvas.at(x, y);
      const int colour = cell;
      if (colour == backColour) continue;
      if (sign == '-' && colour > 0) {
        // With back colour 7, 8 steps down to 6. The double step stops at 1, so with back colour 1
        // a cell of 2 stays 2.
        if (colour - 1 != backColour)
          cell = static_cast<std::int16_t>(colour - 1);
        else if (colour - 2 >= 1)
          cell = static_cast<std::int16_t>(colour - 2);
      } else if (sign == '+' && colour < 15) {
        if (colour + 1 != backColour)
          cell = static_cast<std::int16_t>(colour + 1);
        else if (colour + 2 <= 14)
          cell = static_cast<std::int16_t>(colour + 2);
      }
    }
  }
}

void InvertCells(Canvas& canvas, int backColour) {
  for (int y = 0; y <= kIconLast; ++y) {
    for (int x = 0; x <= kIconLast; ++x) {
      std::int16_t& cell = canvas.at(x, y);
      if (cell == backColour) continue;
      // One chain, so a cell changes once: with separate tests, white made black would turn white
      // again. 12 becomes 4, and 4 becomes 12.
      if (cell == kWhite)
        cell = kBlack;
      else if (cell == kBlack)
        cell = kWhite;
      else if (cell == kDarkGrey)
        cell = kLightGrey;
      else if (cell == kLightGrey)
        cell = kDarkGrey;
      else if (cell >= 9 && cell <= 14)
        cell = static_cast<std::int16_t>(cell - 8);
      else if (cell >= 1 && cell <= 6)
        cell = static_cast<std::int16_t>(cell + 8);
    }
  }
}

void FlipCells(Canvas& canvas, char axis) {
  if (axis != 'V' && axis != 'H') return;
  std::array<std::array<std::uint8_t, kIconSide>, kIconSide> grid{};  // [x][y]
  for (int x = 0; x <= kIconLast; ++x) {
    for (int y = 0; y <= kIconLast; ++y) {
      const auto low = static_cast<std::uint8_t>(canvas.at(x, y) & 0xFF);
      // 'V' sends (5, 0) to (5, 39), 'H' sends it to (34, 0).
      if (axis == 'V')
        grid[x][kIconLast - y] = low;
      else
        grid[kIconLast - x][y] = low;
    }
  }
  for (int x = 0; x <= kIconLast; ++x)
    for (int y = 0; y <= kIconLast; ++y) canvas.at(x, y) = grid[x][y];
}

void RotateCells(Canvas& canvas, char turn) {
  if (turn != 'R' && turn != 'L') return;
  std::array<std::array<std::int16_t, kIconSide>, kIconSide> grid{};  // [x][y]
  // Each target cell fetches its source: for 'R' the top right (39, 0) takes (0, 0), for 'L' the
  // bottom left (0, 39) does.
  for (int x = 0; x <= kIconLast; ++x)
    for (int y = 0; y <= kIconLast; ++y)
      grid[x][y] = turn == 'R' ? canvas.at(y, kIconLast - x) : canvas.at(kIconLast - y, x);
  for (int x = 0; x <= kIconLast; ++x)
    for (int y = 0; y <= kIconLast; ++y) canvas.at(x, y) = grid[x][y];
}

}  // namespace tesserak::editor
