// PNG images in memory (libpng).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "palette/palette.h"

namespace tesserak::pngimage {

using palette::Rgb;

struct Image {
  int width = 0, height = 0;
  int channels = 3;  // 3: RGB, 4: RGBA
  std::vector<std::uint8_t> pixels;  // rows top first, no padding
};

// A picture of at most 16 colours: a palette index for each pixel.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<Rgb> palette;           // 1 to 16 colours
  std::vector<std::uint8_t> alpha;    // the alpha of the first palette entries; the rest are opaque
  std::vector<std::uint8_t> indices;  // rows top first, one byte per pixel, no padding
};

// The whole PNG file, or nothing if libpng failed.
// How rows are filtered before compression: libpng's choice row by row, or
// each row as its difference from the row above, which suits a whole-scale
// enlargement (its repeated rows become zeros) at a third of the time.
enum class RowFilter { kChosen, kUp };
std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image, RowFilter filter = RowFilter::kChosen);
// A 4-bit palette PNG (alpha as its tRNS chunk), or nothing for an index
// outside the palette or if libpng failed.
std::optional<std::vector<std::uint8_t>> EncodePng(const IndexedImage& image);
// Any PNG, converted to 8-bit RGB or RGBA (RGBA when it has transparency).
std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file);

}  // namespace tesserak::pngimage
