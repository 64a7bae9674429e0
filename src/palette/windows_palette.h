// The standard 16-colour palette of Windows icons and bitmaps, and the colour
// number each of its entries stands for: what ico2tes maps by index, png2tes
// recognises in a picture's palette and tes2ico writes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "palette/palette.h"

namespace tesserak::palette {

inline constexpr std::array<Rgb, kColours> kReferencePalette1 = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
// The second standard palette differs from the first in entries 7 and 8 only.
inline constexpr std::array<Rgb, kColours> kReferencePalette2 = [] {
  auto palette = kReferencePalette1;
  std::swap(palette[7], palette[8]);
  return palette;
}();

// The colour number of each entry of the first palette (direct map A) and
// of the second (direct map B).
inline constexpr std::array<std::int16_t, kColours> kDirectMapA = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
inline constexpr std::array<std::int16_t, kColours> kDirectMapB = {0, 4, 2, 6, 1, 5, 3, 8, 7, 12, 10, 14, 9, 13, 11, 15};

enum class DirectMap { kNone, kA, kB };

// Which standard palette the 16 entries are, entry by entry.
DirectMap FindDirectMap(std::span<const Rgb, kColours> entries);

// The colour number direct map A or B gives palette index 0..15.
int DirectMapColour(DirectMap map, int index);

}  // namespace tesserak::palette
