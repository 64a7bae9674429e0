// The toolkit's rectangle primitives for the layout's named boxes, beside
// their forms with plain coordinates.
#pragma once

#include <memory>
#include <string_view>

#include "editor/layout.h"
#include "platform/platform.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using toolkit::Bevel;
using toolkit::FillPanel;
using toolkit::FrameRect;
using toolkit::RadioDot;
using toolkit::TextField;

inline void Bevel(platform::Platform& p, const layout::Box& b, int raised) { Bevel(p, b.x, b.y, b.w, b.h, raised); }
inline void FillPanel(platform::Platform& p, const layout::Box& b, int colour, int rings) {
  FillPanel(p, b.x, b.y, b.w, b.h, colour, rings);
}
inline void FrameRect(platform::Platform& p, const layout::Box& b, int colour, int count) {
  FrameRect(p, b.x, b.y, b.w, b.h, colour, count);
}
inline void TextField(platform::Platform& p, const layout::Box& b, std::string_view text) {
  TextField(p, b.x, b.y, b.w, b.h, text);
}
// A dot's box is the 8 x 8 pixels it covers.
inline void RadioDot(platform::Platform& p, const layout::Box& dot, int state) { RadioDot(p, dot.x, dot.y, state); }

// A dialog's magenta panel, raised with a sunken edge inside; the screen it
// covers is returned for RestoreArea.
inline std::unique_ptr<toolkit::SavedArea> DialogPanel(platform::Platform& p, const layout::Box& b) {
  auto area = toolkit::SaveArea(p, b.x, b.y, b.right(), b.bottom());
  FillPanel(p, b, 5, 0);
  Bevel(p, b, 1);
  Bevel(p, b.inset(2), 0);
  return area;
}

}  // namespace tesserak::editor
