// Placeholder: the program body lands with the editor.
#include "editor.h"

namespace tesserak::editor {
Editor::Editor(platform::Platform& platform) : p_(platform) {}
int Editor::Run(const std::vector<std::string>&, std::ostream&, std::istream&) { return 0; }
void Editor::PollMouse() {}
void Editor::DrawWorkArea() {}
void Editor::DrawToolbar() {}
void Editor::DrawAdjustmentPanel() {}
void Editor::ExitFade() {}
}  // namespace tesserak::editor
