/*
 * Keeps the colour registers as a port-driven state machine: an index write selects a register,
 * then three data bytes fill its red, green and blue.
 */
#include "platform/dac.h"

namespace tesserak::platform {

void ColourDac::reset() {
  for (int i = 0; i < 256; ++i) registers_[static_cast<std::size_t>(i)] = palette::ModeRegister(i);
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
    if (++component_ == 3) {
      component_ = 0;
      // The 8-bit index wraps from 255 to 0.
      ++writeIndex_;
    }
    // Counts single bytes, so a half-written colour already shows as a change.
    ++generation_;
  }
}

Rgb ColourDac::colour8(int c) const { return palette::To8Bit(colour6(c)); }

}  // namespace tesserak::platform
