#include "platform/mouse_driver.h"

namespace tesserak::platform {

void MouseDriver::report(const MouseState& s) {
  const MouseState& previous = pending_.empty() ? current_ : pending_.back();
  if (s == previous) return;
  // The waiting state may be replaced only when it is itself idle motion, not
  // a release, whose position the program needs.
  const bool idleMotion = s.buttons == 0 && previous.buttons == 0;
  const MouseState& beforePrevious = pending_.size() >= 2 ? pending_[pending_.size() - 2] : current_;
  const bool previousIsMotion = !pending_.empty() && beforePrevious.buttons == 0;
  if (idleMotion && previousIsMotion) {
    pending_.back() = s;
  } else if (pending_.size() < kLimit) {
    pending_.push_back(s);
  }
  latest_ = s;
}

MouseState MouseDriver::query() {
  if (!pending_.empty()) {
    current_ = pending_.front();
    pending_.pop_front();
  }
  return current_;
}

}  // namespace tesserak::platform
