// Any bytes as an icon file: parsing never fails badly, and what it accepts
// holds colours only and is written back to the same cells.
#include <cstdlib>

#include "iconfile/icon_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak::iconfile;
  const ParseResult parsed = Parse(std::span(data, size));
  if (!parsed.ok()) return 0;
  for (const auto& column : parsed.image.cells) {
    for (const std::int16_t cell : column) {
      if (cell < 0 || cell > 15) std::abort();
    }
  }
  const ParseResult again = Parse(Serialize(parsed.image.backColour, parsed.image.cells));
  if (!again.ok() || again.image.cells != parsed.image.cells || again.image.backColour != parsed.image.backColour) {
    std::abort();
  }
  return 0;
}
