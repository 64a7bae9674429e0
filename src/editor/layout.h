// The editor's screen: every element at its fixed place on the 640 x 480 screen.
#pragma once

namespace tesserak::editor::layout {

struct Point {
  int x, y;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// A rectangle as the drawing primitives take it: it covers x..x + w and
// y..y + h, both edges included, so a width of 10 spans 11 pixels.
struct Box {
  int x, y, w, h;

  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr Point centre() const { return {x + w / 2, y + h / 2}; }
  constexpr bool contains(int px, int py) const { return x <= px && px <= right() && y <= py && py <= bottom(); }
  constexpr bool contains(const Box& b) const {
    return x <= b.x && b.right() <= right() && y <= b.y && b.bottom() <= bottom();
  }
  constexpr Box inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
  constexpr Box moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// The smallest box that holds both.
constexpr Box Span(const Box& a, const Box& b) {
  const int x = a.x < b.x ? a.x : b.x, y = a.y < b.y ? a.y : b.y;
  const int r = a.right() > b.right() ? a.right() : b.right(), d = a.bottom() > b.bottom() ? a.bottom() : b.bottom();
  return {x, y, r - x, d - y};
}

// --- Title bar (drawn by the backdrop) and its close box
inline constexpr Box kTitleBar{5, 1, 630, 14};
inline constexpr Box kCloseBox{624, 4, 9, 9};

// --- Toolbar: five outlined buttons
inline constexpr Box kToolbar{6, 16, 629, 50};
inline constexpr Box kNewFrame{20, 25, 40, 30};
inline constexpr Box kOpenFrame{75, 25, 40, 30};
inline constexpr Box kSaveFrame{130, 25, 40, 30};
inline constexpr Box kSaveAsFrame{185, 25, 40, 30};
inline constexpr Box kQuitFrame{240, 25, 40, 30};

// --- File name bar: the text field that shows the current file name, and
// where a name is typed into it
inline constexpr Box kFileNameBar{6, 67, 629, 25};
inline constexpr Box kFileNameField{160, 71, 400, 16};
inline constexpr Point kFileNameInput{165, 77};
inline constexpr int kFileNameLength = 49;

// --- Work panel: the editing grid, the preview, Clear, Front/Back, the palette
inline constexpr Box kWorkPanel{170, 120, 330, 220};
inline constexpr int kCellSide = 5;
inline constexpr int kGridCells = 40;
inline constexpr Box kGrid{180, 130, kCellSide * kGridCells, kCellSide * kGridCells};
static_assert(kGrid.x % kCellSide == 0 && kGrid.y % kCellSide == 0, "cells start on multiples of their side");

// The outline of cell (column, row); neighbours share their edge lines, and
// inset(1) is the painted interior.
constexpr Box GridCell(int column, int row) {
  return {kGrid.x + kCellSide * column, kGrid.y + kCellSide * row, kCellSide, kCellSide};
}
// The column or row of the cell under a screen position in the grid; the far
// edge lines x 380 and y 330 give 40, a column or row of the canvas margin.
constexpr int GridColumnAt(int x) { return x / kCellSide - kGrid.x / kCellSide; }
constexpr int GridRowAt(int y) { return y / kCellSide - kGrid.y / kCellSide; }

inline constexpr Box kPreviewFrame{413, 155, 50, 50};
constexpr Point PreviewPixel(int column, int row) { return {419 + column, 161 + row}; }

inline constexpr Box kClearButton{410, 220, 60, 18};
inline constexpr Box kFrontBox{395, 272, 8, 8};
inline constexpr Box kBackBox{450, 272, 8, 8};

// Colours 0-7 in the upper row, 8-15 below.
constexpr Box Swatch(int colour) { return {390 + 13 * (colour % 8), colour < 8 ? 307 : 320, 10, 10}; }

// --- Adjustment panel: shift arrows, effect buttons, Invert Color
inline constexpr Box kAdjustmentPanel{6, 362, 629, 50};
inline constexpr Box kUpArrow{96, 369, 12, 12};
inline constexpr Box kDownArrow{96, 395, 12, 12};
inline constexpr Box kLeftArrow{81, 382, 12, 12};
inline constexpr Box kRightArrow{111, 382, 12, 12};
inline constexpr Box kFloatButton{191, 386, 6, 6};
inline constexpr Box kSinkButton{191, 399, 6, 6};
inline constexpr Box kShadow1Button{309, 386, 6, 6};
inline constexpr Box kShadow2Button{309, 399, 6, 6};
inline constexpr Box kIncreaseButton{439, 386, 6, 6};
inline constexpr Box kDecreaseButton{439, 399, 6, 6};
inline constexpr Box kInvertButton{559, 388, 6, 6};

// --- Lower adjustment panel: option dots (8 x 8 pixels) for flip, rotate and
// the generated source
inline constexpr Box kLowerPanel{6, 413, 629, 50};
inline constexpr Box kVerticalDot{32, 437, 7, 7};
inline constexpr Box kHorizonDot{32, 449, 7, 7};
inline constexpr Box kClockWiseDot{127, 437, 7, 7};
inline constexpr Box kCounterClockDot{127, 449, 7, 7};
inline constexpr Box kQuickBasicDot{407, 437, 7, 7};
inline constexpr Box kTurboPascalDot{507, 437, 7, 7};
inline constexpr Box kTurboCDot{507, 449, 7, 7};

// --- Bottom bar (drawn by the backdrop) and its two pictures
inline constexpr Box kBottomBar{5, 465, 630, 14};
inline constexpr Box kMailPicture{380, 467, 15, 9};
inline constexpr Box kWebPicture{100, 465, 17, 14};

// Light grey lines across the screen from x 6 to 635, in the order drawn;
// the file name bar's lower edge line is drawn with it.
inline constexpr int kSeparatorLeft = 6, kSeparatorRight = 635;
inline constexpr int kSeparatorYs[] = {361, 363, 66, 413};

// --- Dialogs over the work panel
inline constexpr Box kMessageBox{230, 180, 160, 30};
inline constexpr Box kSourceNameBox{230, 180, 160, 70};
inline constexpr Box kSourceNameField{243, 215, 106, 16};
inline constexpr Point kSourceNameInput{248, 220};
inline constexpr int kSourceNameLength = 12;

// The save question for a question of `length` characters: its panel (the
// shadow reaches 11 pixels further right and down) and its two buttons.
struct SaveQuestionBoxes {
  Box panel, yes, no;
};
constexpr SaveQuestionBoxes SaveQuestion(int length) {
  const int w = 8 * length + 60, x = 320 - w / 2;
  return {{x, 160, w, 90}, {x + 25, 210, 40, 20}, {x + 85, 210, 40, 20}};
}

}  // namespace tesserak::editor::layout
