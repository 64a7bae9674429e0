// Placeholder: the message box lands with the editor.
#include "editor.h"

namespace tesserak::editor {
void Editor::MessageBox(std::string_view) {}
}  // namespace tesserak::editor
