// The message box: one line in a magenta panel, gone after a click, a key or 3.3 s.
#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/layout.h"

namespace tesserak::editor {

using namespace toolkit;

void Editor::MessageBox(std::string_view text) {
  const int n = static_cast<int>(text.size());
  const layout::Box& box = layout::kMessageBox;
  auto area = DialogPanel(p_, box);
  ShadowText(p_, box.centre().x - 4 * n, 192, 11, text);
  WaitClickOrKey(p_, 100 / kSpeedDivisor);
  HideMouse(p_);
  RestoreArea(p_, box.x, box.y, area);
  ShowMouse(p_);
}

}  // namespace tesserak::editor
