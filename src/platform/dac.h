// The colour registers of the display adapter: 256 registers of 6-bit red, green
// and blue, written through the index port 0x3C8 and the data port 0x3C9, and the
// 16-entry palette that shows each drawing colour through one register.
#pragma once

#include <array>
#include <cstdint>

#include "palette/palette.h"

namespace tesserak::platform {

inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;

using palette::Rgb;

class ColourDac {
 public:
  ColourDac() { reset(); }

  // The registers as the 16-colour graphics mode leaves them.
  void reset();

  // A byte written to an I/O port; ports other than the two DAC ports are ignored.
  void portOut(std::uint16_t port, std::uint8_t value);

  // The register that shows drawing colour 0-15: 0, 1, 2, 3, 4, 5, 20, 7, 56-63.
  static std::uint8_t registerOf(int colour) { return palette::RegisterOf(colour); }

  const Rgb& reg(int index) const { return registers_[static_cast<std::size_t>(index & 0xFF)]; }
  // The 6-bit register value of drawing colour c.
  const Rgb& colour6(int c) const { return reg(registerOf(c)); }
  // The 8-bit colour in which drawing colour c shows now.
  Rgb colour8(int c) const;

  // Counts register writes, so that presenters see a change of colours.
  std::uint64_t generation() const { return generation_; }

 private:
  std::array<Rgb, 256> registers_{};
  std::uint8_t writeIndex_ = 0;
  int component_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace tesserak::platform
