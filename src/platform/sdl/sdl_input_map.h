// SDL's key, text and mouse button events as the emulated PC's keyboard codes
// and mouse driver buttons: pure functions, apart from the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesserak::platform {

// What one key press puts into the key queue when it gives no text input.
struct KeyPress {
  enum class Kind { kNone, kCode, kExtended };
  Kind kind = Kind::kNone;
  std::uint8_t code = 0;  // the character code, or the scan code after a 0
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Maps a key-down event (SDL key code and modifier state) to PC key codes:
// Enter 13, Backspace 8, Tab 9, Esc 27, Ctrl+A..Ctrl+Z 1..26, and 0 plus a
// scan code for the cursor, editing and function keys. Printable keys give
// kNone here: their characters come through text input.
KeyPress MapKeyDown(std::int32_t sdlKey, std::uint16_t sdlMod);

// Text input (UTF-8) as code page 437 key codes; characters without a code
// page 437 form and control characters are dropped.
std::string MapTextInput(std::string_view utf8);

// The mouse driver's button bits for SDL's button state, and for one SDL
// button (0 for buttons the driver has not).
std::uint16_t MouseButtonsHeld(std::uint32_t sdlState);
std::uint16_t MouseButtonBit(std::uint8_t sdlButton);

}  // namespace tesserak::platform
