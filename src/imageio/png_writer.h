// PNG files written in memory through libpng: 8-bit RGB or RGBA, and
// 4-bit palette pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "palette/palette.h"

namespace tesserak::imageio {

// 8 bits a sample, rows top first, no padding.
struct RgbImage {
  int width = 0, height = 0;
  int channels = 3;  // 3: RGB, 4: RGBA
  std::vector<std::uint8_t> pixels;
};

// A picture of at most 16 colours: a palette index for each pixel.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<palette::Rgb> palette;  // 1 to 16 colours
  std::vector<std::uint8_t> alpha;    // the alpha of the first palette entries; the rest are opaque
  std::vector<std::uint8_t> indices;  // rows top first, one byte per pixel, no padding
};

// The whole PNG file, or nothing if libpng failed.
// How rows are filtered before compression: libpng's choice row by row, or
// each row as its difference from the row above, which suits a whole-scale
// enlargement (its repeated rows become zeros) at a third of the time.
enum class RowFilter { kChosen, kUp };
std::optional<std::vector<std::uint8_t>> EncodePng(const RgbImage& image, RowFilter filter = RowFilter::kChosen);
// A 4-bit palette PNG (alpha as its tRNS chunk), or nothing for an index
// outside the palette or if libpng failed.
std::optional<std::vector<std::uint8_t>> EncodePng(const IndexedImage& image);

}  // namespace tesserak::imageio
