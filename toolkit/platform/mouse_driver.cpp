/*
 * Queues changed mouse states, at most kLimit, for query to take one per call; motion without
 * buttons overwrites a waiting button-free state, so idle moves do not fill the queue.
 */
#include "mouse_driver.h"

namespace tesserak::platform {

void MouseDriver::report(const MouseState& s) {
  const MouseState& previous = pending_.empty() ? current_ : pending_.back();
  if (s == previous) return;
  const bool idleMotion = s.buttons == 0 && previous.buttons == 0;
  if (idleMotion && !pending_.empty()) {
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
