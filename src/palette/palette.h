// The editor's colours: the 16 drawing colours of the EGA/VGA as graphics mode
// shows them, before any program writes a colour register.
#pragma once

#include <cstdint>

namespace tesserak::palette {

inline constexpr int kColours = 16;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour register that shows drawing colour 0-15: 0, 1, 2, 3, 4, 5, 20, 7, 56-63.
std::uint8_t RegisterOf(int colour);

// The 6-bit red, green and blue that graphics mode puts into register 0-255:
// the 64 colours of the EGA in 0-63, black above.
Rgb ModeRegister(int index);

// A 6-bit register value as an 8-bit colour.
Rgb To8Bit(const Rgb& sixBit);

// The 8-bit colour in which drawing colour 0-15 shows after graphics mode is set.
Rgb StandardColour(int colour);

}  // namespace tesserak::palette
