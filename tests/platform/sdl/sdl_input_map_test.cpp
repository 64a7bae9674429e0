// SDL's key, text and button events as the emulated PC's codes.
#include "platform/sdl/sdl_input_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/mouse_driver.h"

namespace {

using tesserak::platform::KeyPress;
using tesserak::platform::MapKeyDown;
using tesserak::platform::MapTextInput;
using tesserak::platform::MouseButtonBit;
using tesserak::platform::MouseButtonsHeld;
namespace mouse_button = tesserak::platform::mouse_button;

KeyPress Code(std::uint8_t c) { return {KeyPress::Kind::kCode, c}; }
KeyPress Ext(std::uint8_t c) { return {KeyPress::Kind::kExtended, c}; }
constexpr KeyPress kNone{};

TEST(SdlKeys, MapsKeysToPcCodes) {
  struct Case {
    SDL_Keycode key;
    std::uint16_t mod;
    KeyPress want;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, Code(13)},    {SDLK_KP_ENTER, KMOD_NUM, Code(13)},
      {SDLK_BACKSPACE, KMOD_NONE, Code(8)},  {SDLK_TAB, KMOD_SHIFT, Code(9)},
      {SDLK_ESCAPE, KMOD_NONE, Code(27)},    {SDLK_a, KMOD_LCTRL, Code(1)},
      {SDLK_z, KMOD_RCTRL, Code(26)},        {SDLK_m, KMOD_LCTRL | KMOD_SHIFT, Code(13)},
      {SDLK_UP, KMOD_NONE, Ext(72)},         {SDLK_DOWN, KMOD_NONE, Ext(80)},
      {SDLK_LEFT, KMOD_NONE, Ext(75)},       {SDLK_RIGHT, KMOD_NONE, Ext(77)},
      {SDLK_HOME, KMOD_NONE, Ext(71)},       {SDLK_END, KMOD_NONE, Ext(79)},
      {SDLK_PAGEUP, KMOD_NONE, Ext(73)},     {SDLK_PAGEDOWN, KMOD_NONE, Ext(81)},
      {SDLK_INSERT, KMOD_NONE, Ext(82)},     {SDLK_DELETE, KMOD_NONE, Ext(83)},
      {SDLK_F1, KMOD_NONE, Ext(59)},         {SDLK_F5, KMOD_NONE, Ext(63)},
      {SDLK_F10, KMOD_NONE, Ext(68)},        {SDLK_F11, KMOD_NONE, Ext(133)},
      {SDLK_F12, KMOD_NONE, Ext(134)},
      // The keypad is a cursor pad without Num Lock; with it, its digits are text.
      {SDLK_KP_8, KMOD_NONE, Ext(72)},       {SDLK_KP_PERIOD, KMOD_NONE, Ext(83)},
      {SDLK_KP_8, KMOD_NUM, kNone},
      // Printable keys come through text input, not here.
      {SDLK_a, KMOD_NONE, kNone},            {SDLK_a, KMOD_SHIFT, kNone},
      {SDLK_1, KMOD_NONE, kNone},            {SDLK_SPACE, KMOD_NONE, kNone},
      // Ctrl with Alt (AltGr on many layouts) types characters instead.
      {SDLK_q, KMOD_LCTRL | KMOD_LALT, kNone},
      // Keys the PC keyboard codes do not cover.
      {SDLK_LSHIFT, KMOD_NONE, kNone},       {SDLK_CAPSLOCK, KMOD_NONE, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapKeyDown(c.key, c.mod), c.want) << "key " << c.key << " mod " << c.mod;
  }
}

TEST(SdlKeys, TextInputBecomesCodePage437) {
  EXPECT_EQ(MapTextInput("Hello, 1!"), "Hello, 1!");
  EXPECT_EQ(MapTextInput("\xC3\xA9\xC3\x9F\xC2\xA3"), "\x82\xE1\x9C");  // é ß £
  EXPECT_EQ(MapTextInput("a\xE2\x82\xAC" "b"), "ab");                 // € has no form
  EXPECT_EQ(MapTextInput("\xE2\x96\x91"), "\xB0");                     // light shade
  EXPECT_EQ(MapTextInput("x\ry\x1B"), "xy");                           // controls are keys
}

TEST(SdlButtons, TheDriversThreeButtonsAndNoOthers) {
  EXPECT_EQ(MouseButtonBit(SDL_BUTTON_LEFT), mouse_button::kLeft);
  EXPECT_EQ(MouseButtonBit(SDL_BUTTON_RIGHT), mouse_button::kRight);
  EXPECT_EQ(MouseButtonBit(SDL_BUTTON_MIDDLE), mouse_button::kMiddle);
  EXPECT_EQ(MouseButtonBit(SDL_BUTTON_X1), 0);
  EXPECT_EQ(MouseButtonsHeld(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X2MASK),
            mouse_button::kLeft | mouse_button::kRight);
  EXPECT_EQ(MouseButtonsHeld(SDL_BUTTON_MMASK), mouse_button::kMiddle);
  EXPECT_EQ(MouseButtonsHeld(0), 0);
}

}  // namespace
