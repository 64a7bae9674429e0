// The adjustment panel's commands: each changes the canvas in place and
// repaints the grid and preview, which marks the icon as changed.
#include "editor/editor.h"
#include "editor/icon_transforms.h"

namespace tesserak::editor {

void Editor::ShiftIcon(char direction) {
  if (!state.blank) ShiftCells(state.canvas, direction, state.shiftX, state.shiftY);
  RedrawCanvas();  // also after a refused shift
}

void Editor::FloatSink(int style) {
  DrawButtonEdge(state.canvas, style);
  state.blank = false;
  RedrawCanvas();
}

void Editor::ShadowEffect(int distance) {
  CastShadow(state.canvas, distance, state.backColour);
  RedrawCanvas();
}

void Editor::ChangeColourValue(char sign) {
  if (!state.blank) StepColours(state.canvas, sign, state.backColour);
  RedrawCanvas();
}

void Editor::InvertColours() {
  if (!state.blank) InvertCells(state.canvas, state.backColour);
  RedrawCanvas();
}

void Editor::FlipIcon(char axis) {
  if (state.blank) return;
  FlipCells(state.canvas, axis);
  RedrawCanvas();
}

void Editor::RotateIcon(char turn) {
  if (state.blank) return;
  RotateCells(state.canvas, turn);
  RedrawCanvas();
}

void Editor::ReportNoIcon() { MessageBox("No Icon Found !"); }

}  // namespace tesserak::editor
