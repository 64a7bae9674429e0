// The icon canvas and the colour selection: keeping canvas, grid and preview in step.
#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/layout.h"

namespace tesserak::editor {

using namespace toolkit;
using namespace layout;

// Margin cells change the canvas alone; grid and preview show just the 40 x 40 icon. blank is
// cleared whichever cell is given.
void Editor::SetCell(int x, int y, int colour) {
  if (Canvas::inside(x, y)) state.canvas.at(x, y) = static_cast<std::int16_t>(colour);
  HideMouse(p_);
  if (Canvas::visible(x, y)) {
    FillPanel(p_, GridCell(x, y).inset(1), colour, 0);
    const Point preview = PreviewPixel(x, y);
    p_.plotPixel(preview.x, preview.y, colour);
  }
  ShowMouse(p_);
  state.blank = false;
  ++cellWrites_;
}

void Editor::ClearCanvas() {
  for (int x = kCanvasMin; x <= kCanvasMax; ++x) {
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) SetCell(x, y, state.backColour);
  }
  // Set after the loop, because each SetCell clears it.
  state.blank = true;
  state.shiftX = 0;
  state.shiftY = 0;
  state.saved = false;
}

// x and y must be inside the canvas, since the cell is read here before SetCell makes its own
// check.
void Editor::PaintCell(int x, int y) {
  // Painting by hand that changes a cell is work that leaving asks about.
  if (state.canvas.at(x, y) != state.selection) state.saved = false;
  SetCell(x, y, state.selection);
}

bool Editor::ReplaceColour(int oldColour) {
  bool recoloured = false;
  for (int x = kCanvasMin; x <= kCanvasMax; ++x) {
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) {
      if (state.canvas.at(x, y) != oldColour) continue;
      // Cells that already have the back colour are rewritten but do not count as a change.
      recoloured = recoloured || oldColour != state.backColour;
      state.canvas.at(x, y) = state.backColour;
      SetCell(x, y, state.backColour);
    }
  }
  return recoloured;
}

// Redraws the icon's cells from the canvas and leaves the margin as it is. Through SetCell it also
// ends the blank state.
void Editor::RedrawCanvas() {
  for (int x = 0; x <= kIconLast; ++x) {
    for (int y = 0; y <= kIconLast; ++y) SetCell(x, y, state.canvas.at(x, y));
  }
  state.saved = false;
}

void Editor::MarkPaletteSlot(int colour, bool raised) {
  if (colour < 0 || colour > 15) return;
  Bevel(p_, Swatch(colour), raised ? 1 : 0);
}

void Editor::ToggleFrontBack() {
  // frontActive still tells which box was active before the switch; it is flipped last.
  if (state.frontActive) {
    Bevel(p_, kFrontBox, 1);
    Bevel(p_, kBackBox, 0);
    state.selection = state.backColour;
    MarkPaletteSlot(state.frontColour, true);
  } else {
    Bevel(p_, kFrontBox, 0);
    Bevel(p_, kBackBox, 1);
    state.selection = state.frontColour;
    MarkPaletteSlot(state.backColour, true);
  }
  // Lowered after the other slot is raised: when front and back are the same colour, their shared
  // swatch has to end up pressed.
  MarkPaletteSlot(state.selection, false);
  state.frontActive = !state.frontActive;
}

void Editor::UpdateSelection(int oldColour) {
  if (oldColour == state.selection) return;
  if (oldColour != -1) {
    MarkPaletteSlot(oldColour, true);
    MarkPaletteSlot(state.selection, false);
  }
  // After a toggle the old colour belongs to the other box. With oldColour equal to the selection,
  // ReplaceColour below recolours nothing.
  if (state.toggled) {
    oldColour = state.selection;
    state.toggled = false;
  }
  if (state.frontActive) {
    state.frontColour = state.selection;
  } else {
    // Compared before the assignment, which in turn comes before ReplaceColour, as that paints
    // with the new back colour: going from 7 to 2 turns each 7 on the canvas, margin included,
    // into 2.
    const bool newBack = state.backColour != state.selection;
    state.backColour = state.selection;
    // A new back colour or recoloured cells change the icon: unsaved work.
    if (ReplaceColour(oldColour) || newBack) state.saved = false;
  }
}

}  // namespace tesserak::editor
