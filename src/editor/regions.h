// The click regions: where a release hits each element of the screen, the
// press animation it runs and the command behind it.
#pragma once

#include <span>

#include "editor/editor.h"
#include "editor/layout.h"

namespace tesserak::editor {

// The press animation, run before the command.
enum class Feedback {
  kNone,
  kFrame,     // the toolbar frame outlined in yellow for 1000 ms, then in light grey again
  kBevel,     // the box sunken for 500 ms, then raised
  kDot,       // the option dot pressed for 500 ms, then raised
  kCloseBox,  // the box sunken, and left so
};

// The click being dispatched: where it was released, and what its command reports.
struct Click {
  int x, y;
  LoadResult loaded = LoadResult::kNothing;
};

struct Region {
  const char* element;
  layout::Box band;  // where a release hits it, edges included
  Feedback feedback = Feedback::kNone;
  layout::Box pressed{};  // the frame, the bevel or the dot's 8 x 8 pixels the animation draws
  bool guarded = false;   // refused with "No Icon Found !" on a blank canvas
  void (*action)(Editor&, Click&) = nullptr;
};

// In the order the release position is tested; no two bands overlap, so the
// first region that holds it is the element.
std::span<const Region> Regions();

}  // namespace tesserak::editor
