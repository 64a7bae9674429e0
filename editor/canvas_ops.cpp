// Placeholder: the canvas routines land with the editor.
#include "editor.h"

namespace tesserak::editor {
void Editor::SetCell(int x, int y, int colour) {
  if (Canvas::inside(x, y)) state.canvas.at(x, y) = static_cast<std::int16_t>(colour);
  state.blank = false;
}
void Editor::ClearCanvas() {}
void Editor::ReplaceColour(int) {}
void Editor::RedrawCanvas() { state.saved = false; }
void Editor::MarkPaletteSlot(int, bool) {}
void Editor::ToggleFrontBack() {}
void Editor::UpdateSelection(int) {}
}  // namespace tesserak::editor
