/*
 * Holds 256 colour registers with six bits per channel, filled by reset and changed byte by byte
 * through portOut. Both raise generation_, so a reader can notice a change by comparing numbers;
 * colour8 widens a colour for display.
 */
#include "dac.h"

namespace tesserak::platform {
namespace {
constexpr std::array<std::uint8_t, 16> kPaletteRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                            56, 57, 58, 59, 60, 61, 62, 63};
// Repeats the top two bits at the bottom so that the full range is reached: 63 becomes 255, and 42
// becomes 168 + 2 = 170.
std::uint8_t To8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4)); }
}  // namespace

void ColourDac::reset() {
  // Registers 0-63 hold the 64 colours of the EGA: bits 2/1/0 are red/green/blue
  // at two thirds, bits 5/4/3 add one third.
  for (int i = 0; i < 256; ++i) {
    Rgb& c = registers_[static_cast<std::size_t>(i)];
    if (i < 64) {
      c.r = static_cast<std::uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
      c.g = static_cast<std::uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
      c.b = static_cast<std::uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1));
    } else {
      c = Rgb{};
    }
  }
  writeIndex_ = 0;
  component_ = 0;
  ++generation_;
}

void ColourDac::portOut(std::uint16_t port, std::uint8_t value) {
  if (port == kDacWriteIndexPort) {
    writeIndex_ = value;
    component_ = 0;
  } else if (port == kDacDataPort) {
    Rgb& c = registers_[writeIndex_];
    const auto v = static_cast<std::uint8_t>(value & 0x3F);
    if (component_ == 0) c.r = v;
    if (component_ == 1) c.g = v;
    if (component_ == 2) c.b = v;
    // The third byte completes a register and moves on to the next, so a run of colours needs its
    // index written only once.
    if (++component_ == 3) {
      component_ = 0;
      ++writeIndex_;
    }
    ++generation_;
  }
}

std::uint8_t ColourDac::registerOf(int colour) { return kPaletteRegisters[static_cast<std::size_t>(colour & 15)]; }

Rgb ColourDac::colour8(int c) const {
  const Rgb& v = colour6(c);
  return Rgb{To8(v.r), To8(v.g), To8(v.b)};
}

}  // namespace tesserak::platform
