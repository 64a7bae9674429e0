/*
 * Reads keys one at a time into numbered slots and rebuilds the text from them on Backspace. Each
 * round blinks the cursor until a key waits, stores the key and redraws the text; Enter, Tab, Esc
 * or a full line ends the loop.
 */
#include "toolkit/input_line.h"

#include <algorithm>
#include <array>

namespace tesserak::toolkit {
namespace {
constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
constexpr std::uint16_t kCursorShown = 83, kCursorHidden = 100;  // ms, fixed
}  // namespace

std::string InputLine(platform::Platform& p, int x, int y, int maxLength, int masked) {
  maxLength = std::clamp(maxLength, 1, 255);
  std::string text, stars;
  std::array<std::uint8_t, 257> slots{};  // key code per slot, from 1
  int slot = 0;
  for (;;) {
    ++slot;
    const int cursorX = x + 8 * slot - 7;
    do {
      p.setColour(0);
      p.writeText(cursorX, y, "_");
      if (!p.keyWaiting()) p.delay(kCursorShown);
      p.setColour(7);
      p.writeText(cursorX, y, "_");
      if (!p.keyWaiting()) p.delay(kCursorHidden);
    } while (!p.keyWaiting());

    // Code 1 is dropped, so typed text can never equal kEscMarker.
    std::uint8_t key = p.readKey();
    while (key == 1) key = p.readKey();
    slots[static_cast<std::size_t>(slot)] = key;

    const bool terminator = key == kBackspace || key == kTab || key == kEnter || key == kEsc;
    if (!terminator) {
      text += static_cast<char>(key);
      if (masked == 1) stars += '*';
    }
    p.setColour(0);
    if (key == kBackspace) {
      // Steps back over the slot of the Backspace itself, then below over the character it
      // deletes: after "ab", slot goes 3, 2, 1 and the text becomes "a".
      --slot;
      if (slot > 0) {
        p.setColour(7);
        p.writeText(x + 8 * slot - 8, y, "\xDB");
        --slot;
        text.assign(slots.begin() + 1, slots.begin() + 1 + slot);
        stars.resize(std::min(stars.size(), text.size()));
      }
    } else {
      p.writeText(x, y, masked == 1 ? stars : text);
    }
    // After Backspace on an empty line slot is 0, whose entry stays 0, so the loop goes on.
    const std::uint8_t last = slots[static_cast<std::size_t>(slot)];
    if (last == kEnter || last == kTab || last == kEsc || slot == maxLength) break;
  }
  return slots[static_cast<std::size_t>(slot)] == kEsc ? kEscMarker : text;
}

}  // namespace tesserak::toolkit
