// Placeholder until the source generator lands.
#include "editor.h"

namespace tesserak::editor {
void Editor::AskSourceFileName(std::string_view) {}
void Editor::GenerateSource(const std::string&, std::string_view) {}
}  // namespace tesserak::editor
