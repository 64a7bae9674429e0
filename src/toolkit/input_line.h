// The text input line: a blinking cursor, typed characters echoed in black on
// the light grey field the caller has drawn, Backspace, and Enter, Tab or Esc
// to end it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tesserak::toolkit {

// What InputLine returns when Esc ends it: one character of code 1.
inline const std::string kEscMarker(1, '\x01');

// Reads up to maxLength (1-255) characters at (x, y) in font 0; masked = 1
// shows a "*" for each. Returns the text, or kEscMarker after Esc.
std::string InputLine(platform::Platform& p, int x, int y, int maxLength, int masked);

}  // namespace tesserak::toolkit
