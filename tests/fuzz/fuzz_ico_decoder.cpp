// Any bytes as a Windows icon file: every image that can be described is
// decoded when supported, and decoding gives colour numbers only.
#include <algorithm>
#include <cstdlib>

#include "ico2tes/ico_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak::ico2tes;
  const FileBytes file(data, size);
  const auto header = ReadIcoHeader(file);
  if (!header) return 0;
  const std::uint32_t last = std::min<std::uint32_t>(header->count, 16) + 1;
  for (std::uint32_t index = 1; index <= last; ++index) {
    const auto image = DescribeImage(file, index);
    if (!image || !IsSupported(*image)) continue;
    const auto cells = DecodeImage(file, *image);
    if (!cells) continue;
    for (const auto& column : *cells) {
      for (const std::int16_t cell : column) {
        if (cell < 0 || cell > 15) std::abort();
      }
    }
  }
  return 0;
}
