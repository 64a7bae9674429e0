// Placeholder until the save question lands.
#include "editor.h"

namespace tesserak::editor {
void Editor::ConfirmSave(std::string_view) {}
}  // namespace tesserak::editor
