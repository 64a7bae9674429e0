// The application icon shown on the editor's window: the 32 x 32 design of
// data/icons/tesserak-32.tes in the editor's colours, the back colour
// transparent. Made from the design when the program is built.
#pragma once

#include <cstdint>

namespace tesserak {

inline constexpr int kAppIconSide = 32;
extern const std::uint8_t kAppIconRgba[kAppIconSide * kAppIconSide * 4];

}  // namespace tesserak
