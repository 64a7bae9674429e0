/*
 * Works from constants alone: a drawing colour selects a register, the register number's bits give
 * 6-bit levels, and those are widened to 8 bits.
 */
#include "palette/palette.h"

#include <array>

namespace tesserak::palette {
namespace {

constexpr std::array<std::uint8_t, kColours> kPaletteRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                  56, 57, 58, 59, 60, 61, 62, 63};

// Copying the top two bits into the low two keeps both ends of the range exact: 0 gives 0, 42
// gives 170, 63 gives 255.
std::uint8_t To8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4)); }

}  // namespace

std::uint8_t RegisterOf(int colour) { return kPaletteRegisters[static_cast<std::size_t>(colour & 15)]; }

Rgb ModeRegister(int index) {
  // Registers 0-63 hold the 64 colours of the EGA: bits 2/1/0 are red/green/blue
  // at two thirds, bits 5/4/3 add one third.
  const int i = index & 0xFF;
  if (i >= 64) return Rgb{};
  // Register 20, binary 010100, gives 42, 21, 0.
  return Rgb{static_cast<std::uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1)),
             static_cast<std::uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1)),
             static_cast<std::uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1))};
}

Rgb To8Bit(const Rgb& sixBit) { return Rgb{To8(sixBit.r), To8(sixBit.g), To8(sixBit.b)}; }

Rgb StandardColour(int colour) { return To8Bit(ModeRegister(RegisterOf(colour))); }

}  // namespace tesserak::palette
