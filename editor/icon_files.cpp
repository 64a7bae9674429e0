// Placeholder until loading and saving land.
#include "editor.h"

namespace tesserak::editor {
void Editor::LoadIcon(const std::string&) {}
void Editor::SaveIcon(const std::string&) {}
}  // namespace tesserak::editor
