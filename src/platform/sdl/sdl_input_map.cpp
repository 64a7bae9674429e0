/*
 * Translates SDL input along two separate paths, so that one key press is not delivered twice.
 * MapKeyDown answers for keys that bring no text and returns an empty KeyPress for the others,
 * whose characters the event pump gets from MapTextInput. No state is kept here: the pump holds
 * the button mask, replacing it from MouseButtonsHeld on motion and changing one bit of it with
 * MouseButtonBit on a press or release.
 */
#include "platform/sdl/sdl_input_map.h"

#include <SDL.h>

#include <algorithm>

#include "codepage/codepage.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace tesserak::platform {
namespace {

KeyPress Code(std::uint8_t c) { return {KeyPress::Kind::kCode, c}; }
KeyPress Extended(std::uint8_t scan) { return {KeyPress::Kind::kExtended, scan}; }

}  // namespace

KeyPress MapKeyDown(std::int32_t key, std::uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
  // SDL's letter key codes are consecutive, so Ctrl+C gives 99 - 97 + 1 = 3. With Alt held as
  // well, the letter falls through to kNone.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return Code(static_cast<std::uint8_t>(key - SDLK_a + 1));
  }
  // Relies on F1 to F10 being consecutive on both sides: F3 becomes kF1 + 2. F11 and F12 have
  // constants of their own below.
  if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(static_cast<std::uint8_t>(key::kF1 + (key - SDLK_F1)));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Code(key::kEnter);
    case SDLK_BACKSPACE: return Code(key::kBackspace);
    case SDLK_TAB: return Code(key::kTab);
    case SDLK_ESCAPE: return Code(key::kEsc);
    case SDLK_UP: return Extended(key::kUp);
    case SDLK_DOWN: return Extended(key::kDown);
    case SDLK_LEFT: return Extended(key::kLeft);
    case SDLK_RIGHT: return Extended(key::kRight);
    case SDLK_HOME: return Extended(key::kHome);
    case SDLK_END: return Extended(key::kEnd);
    case SDLK_PAGEUP: return Extended(key::kPageUp);
    case SDLK_PAGEDOWN: return Extended(key::kPageDown);
    case SDLK_INSERT: return Extended(key::kInsert);
    case SDLK_DELETE: return Extended(key::kDelete);
    case SDLK_F11: return Extended(key::kF11);
    case SDLK_F12: return Extended(key::kF12);
    default: break;
  }
  // Without Num Lock the keypad is a second set of cursor and editing keys;
  // with it, its digits arrive as text.
  if (!numLock) {
    switch (key) {
      case SDLK_KP_8: return Extended(key::kUp);
      case SDLK_KP_2: return Extended(key::kDown);
      case SDLK_KP_4: return Extended(key::kLeft);
      case SDLK_KP_6: return Extended(key::kRight);
      case SDLK_KP_7: return Extended(key::kHome);
      case SDLK_KP_1: return Extended(key::kEnd);
      case SDLK_KP_9: return Extended(key::kPageUp);
      case SDLK_KP_3: return Extended(key::kPageDown);
      case SDLK_KP_0: return Extended(key::kInsert);
      case SDLK_KP_PERIOD: return Extended(key::kDelete);
      default: break;
    }
  }
  // kNone: the caller pushes nothing for this press.
  return {};
}

std::string MapTextInput(std::string_view utf8) {
  // Converting first leaves one byte per character for the filter. Its cast matters where char is
  // signed: code 130 would read as -126 and be erased as a control character.
  std::string codes = codepage::Utf8ToCp437(utf8);
  // Bytes below 32 are keys (Enter, Esc, ...), never typed characters.
  std::erase_if(codes, [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  return codes;
}

// SDL orders its bits left, middle, right, so each is tested by itself; further buttons are
// ignored.
std::uint16_t MouseButtonsHeld(std::uint32_t state) {
  return static_cast<std::uint16_t>(((state & SDL_BUTTON_LMASK) ? mouse_button::kLeft : 0) |
                                    ((state & SDL_BUTTON_RMASK) ? mouse_button::kRight : 0) |
                                    ((state & SDL_BUTTON_MMASK) ? mouse_button::kMiddle : 0));
}
// A result of 0 leaves the caller's mask as it was, whether it is set or cleared.
std::uint16_t MouseButtonBit(std::uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return mouse_button::kLeft;
  if (button == SDL_BUTTON_RIGHT) return mouse_button::kRight;
  if (button == SDL_BUTTON_MIDDLE) return mouse_button::kMiddle;
  return 0;
}

}  // namespace tesserak::platform
