// Placeholder: the mouse dispatch lands with the editor.
#include "editor.h"

namespace tesserak::editor {
void Editor::HandleMouseClick() {}
}  // namespace tesserak::editor
