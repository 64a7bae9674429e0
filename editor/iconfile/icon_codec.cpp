// Placeholder until the codec lands.
#include "icon_codec.h"

namespace tesserak::iconfile {
std::vector<std::uint8_t> Serialize(std::int16_t, const IconCells&) { return {}; }
ParseResult Parse(std::span<const std::uint8_t>) { return {ParseError::kBadSignature, {}}; }
}  // namespace tesserak::iconfile
