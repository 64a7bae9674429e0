// The whole-icon transformations as plain functions over the canvas. They
// change cells only; repainting and the editor's flags are the caller's.
#pragma once

#include <cstdint>

#include "editor/canvas.h"

namespace tesserak::editor {

// How far the icon may be shifted along either axis from where it was when
// the canvas was last cleared or loaded.
inline constexpr int kShiftLimit = 39;

// Moves every cell one step: 'U' and 'D' along the column-by-column order of
// all cells, 'L' and 'R' round the ring of columns -21..60 (rows -21..60;
// rows -22 and 61 move without wrapping). shiftX/shiftY count the net shifts
// and refuse one that would take them past +-kShiftLimit. Returns whether the
// canvas moved; any other direction letter does nothing.
bool ShiftCells(Canvas& canvas, char direction, std::int16_t& shiftX, std::int16_t& shiftY);

// The raised (style 1) or sunken (any other style) button edge: top row and
// left column in the first colour, bottom row and right column in the second.
void DrawButtonEdge(Canvas& canvas, int style);

// Casts a shadow of every painted icon cell onto the background cell
// `distance` cells down and to the right; the shadow is dark grey on a black
// background, black otherwise. Shadow cells may land in the margin.
void CastShadow(Canvas& canvas, int distance, int backColour);

// Steps every painted icon cell's colour number up ('+') or down ('-') by
// one, stepping over the back colour.
void StepColours(Canvas& canvas, char sign, int backColour);

// Maps every painted icon cell to its opposite colour: 0<->15, 7<->8,
// 1..6<->9..14.
void InvertCells(Canvas& canvas, int backColour);

// Mirrors the icon upside down ('V') or left to right ('H'). Cells pass
// through a byte each, so only their low 8 bits survive. The margin stays.
void FlipCells(Canvas& canvas, char axis);

// Turns the icon a quarter clockwise ('R') or counter-clockwise ('L'). The
// margin stays.
void RotateCells(Canvas& canvas, char turn);

}  // namespace tesserak::editor
