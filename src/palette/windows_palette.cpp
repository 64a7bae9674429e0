/*
 * Recognises a palette only when all 16 entries match in value and order, then turns its indices
 * into colour numbers through the table for that match.
 */
#include "palette/windows_palette.h"

#include <algorithm>

namespace tesserak::palette {

DirectMap FindDirectMap(std::span<const Rgb, kColours> entries) {
  if (std::equal(entries.begin(), entries.end(), kReferencePalette1.begin())) return DirectMap::kA;
  if (std::equal(entries.begin(), entries.end(), kReferencePalette2.begin())) return DirectMap::kB;
  return DirectMap::kNone;
}

int DirectMapColour(DirectMap map, int index) {
  // Every value but kB, kNone included, reads table A.
  const auto& table = map == DirectMap::kB ? kDirectMapB : kDirectMapA;
  return table[static_cast<std::size_t>(index & 15)];
}

}  // namespace tesserak::palette
