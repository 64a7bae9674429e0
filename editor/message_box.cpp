// The message box: one line in a magenta panel, gone after a click, a key or 3.3 s.
#include "editor/editor.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;

void Editor::MessageBox(std::string_view text) {
  const int n = static_cast<int>(text.size());
  auto area = SaveArea(p_, 230, 180, 390, 210);
  FillPanel(p_, 230, 180, 160, 30, 5, 0);
  Bevel(p_, 230, 180, 160, 30, 1);
  Bevel(p_, 232, 182, 156, 26, 0);
  ShadowText(p_, 310 - 4 * n, 192, 11, text);
  WaitClickOrKey(p_, 100 / kSpeedDivisor);
  HideMouse(p_);
  RestoreArea(p_, 230, 180, area);
  ShowMouse(p_);
}

}  // namespace tesserak::editor
