// A long random stream of mouse and keyboard input for the whole editor, the
// same for every run of one seed.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>

#include "editor/layout.h"
#include "platform/headless/headless_backend.h"

namespace tesserak::testing {

namespace layout = editor::layout;

// Every control, so that random clicks reach the commands often; QUIT and
// the close box last.
constexpr layout::Box kControls[] = {
    layout::kNewFrame,      layout::kOpenFrame,       layout::kSaveFrame,       layout::kSaveAsFrame,
    layout::kClearButton,   layout::kFrontBox,        layout::kBackBox,         layout::kUpArrow,
    layout::kLeftArrow,     layout::kRightArrow,      layout::kDownArrow,       layout::kFloatButton,
    layout::kSinkButton,    layout::kShadow1Button,   layout::kShadow2Button,   layout::kIncreaseButton,
    layout::kDecreaseButton, layout::kInvertButton,   layout::kVerticalDot,     layout::kHorizonDot,
    layout::kClockWiseDot,  layout::kCounterClockDot, layout::kQuickBasicDot,   layout::kTurboPascalDot,
    layout::kTurboCDot,     layout::kQuitFrame,       layout::kCloseBox,
};

// Typed names: a few that recur, so that files saved earlier are opened again.
constexpr const char* kNames[] = {"A.TES", "B.TES", "ICON", "x y.tes", "\x82t\x82.tes", "LONG"};

class Monkey {
 public:
  Monkey(platform::HeadlessBackend& script, std::uint32_t seed) : s_(script), rng_(seed) {}

  // Returns the time of the last random event. With a batch size, atBatch is
  // called from the script after every batch of events.
  platform::Nanos generate(int events, int batch = 0, std::function<void(int done)> atBatch = {}) {
    for (int i = 0; i < events; ++i) {
      step();
      if (batch > 0 && (i + 1) % batch == 0) s_.call([atBatch, done = i + 1] { atBatch(done); });
    }
    const platform::Nanos end = s_.scriptCursor();
    // Leave whatever is open: input lines, messages, questions, then the editor.
    if (held_) s_.release();
    for (int i = 0; i < 6; ++i) s_.wait(100).key(27).wait(3500).key('N').wait(500);
    return end;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  void moveSomewhere() {
    const int kind = pick(10);
    if (kind < 4) {
      const layout::Box& grid = layout::kGrid;  // and its edges
      s_.move(range(grid.x - 2, grid.right() + 2), range(grid.y - 2, grid.bottom() + 2));
    } else if (kind < 7) {
      const auto [x, y] = kControls[pick(static_cast<int>(std::size(kControls)) - (rareQuit() ? 0 : 2))].centre();
      s_.move(x + range(-3, 3), y + range(-3, 3));
    } else if (kind < 8) {
      s_.move(range(388, 502), range(305, 332));  // the palette and around it
    } else {
      s_.move(range(-5, 645), range(-5, 485));
    }
  }
  // QUIT and the close box end the run; keep them rare.
  bool rareQuit() { return pick(50) == 0; }

  void step() {
    s_.wait(range(0, 3) == 0 ? range(20, 400) : range(1, 12));
    const int kind = pick(100);
    if (kind < 45) {
      moveSomewhere();
    } else if (kind < 75) {
      held_ = !held_;
      held_ ? s_.press() : s_.release();
    } else if (kind < 78) {
      const std::uint16_t button = pick(2) ? platform::mouse_button::kRight : platform::mouse_button::kMiddle;
      s_.press(button).wait(range(1, 50)).release(button);
    } else if (kind < 86) {
      s_.type(kNames[pick(static_cast<int>(std::size(kNames)))]).key(13);
    } else if (kind < 96) {
      static constexpr std::uint8_t kKeys[] = {'a', 'Z', '7', '.', ' ', 8, 8, 9, 13, 'y', 'Y', 'n', 'N', 1, 0x82};
      s_.key(kKeys[pick(static_cast<int>(std::size(kKeys)))]);
    } else if (kind < 99) {
      s_.extendedKey(static_cast<std::uint8_t>(pick(2) ? platform::key::kLeft : platform::key::kF1));
    } else if (pick(4) == 0) {
      s_.key(27);
    }
  }

  platform::HeadlessBackend& s_;
  std::mt19937 rng_;
  bool held_ = false;
};

}  // namespace tesserak::testing
