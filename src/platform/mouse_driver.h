// The emulated mouse driver: pointer counter, button state and position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tesserak::platform {

struct MouseState {
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int x = 0, y = 0;           // 0..639, 0..479
  friend bool operator==(const MouseState&, const MouseState&) = default;
};

namespace mouse_button {
inline constexpr std::uint16_t kLeft = 1, kRight = 2, kMiddle = 4;
}

class MouseDriver {
 public:
  // A state reported by the window system. Every state with a button held or a
  // change of buttons is kept for the program's queries in order, so a fast drag
  // is seen at every reported position; pointer motion with no button held only
  // replaces a waiting motion of the same kind.
  void report(const MouseState& s);

  // Function 1: the counter rises but never above 0.
  void show() {
    if (counter_ < 0) ++counter_;
  }
  // Function 2.
  void hide() { --counter_; }
  // Function 0 hides the pointer whatever the counter was.
  void reset() { counter_ = -1; }
  int counter() const { return counter_; }
  bool visible() const { return counter_ == 0; }

  // Function 3: the next reported state, or the current one when none waits.
  MouseState query();

  // The state the program saw last, and the newest position the system reported.
  const MouseState& current() const { return current_; }
  const MouseState& latest() const { return latest_; }
  bool statesWaiting() const { return !pending_.empty(); }
  std::size_t waitingStates() const { return pending_.size(); }

 private:
  static constexpr std::size_t kLimit = 65536;
  int counter_ = -1;  // hidden until the program first shows it
  MouseState current_;
  MouseState latest_;
  std::deque<MouseState> pending_;
};

}  // namespace tesserak::platform
