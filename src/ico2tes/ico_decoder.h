// Windows icon files (".ICO"): the header, one image's directory entry and
// bitmap header, and the reduction of its 16- or 256-colour pixels to the
// 16 colour numbers of a 40 x 40 icon. Works on the whole file in memory;
// every read is checked against the file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "iconfile/icon_codec.h"
#include "palette/windows_palette.h"

namespace tesserak::ico2tes {

using FileBytes = std::span<const std::uint8_t>;

struct IcoHeader {
  std::uint16_t type = 0;   // 1 for an icon
  std::uint16_t count = 0;  // the number of images
};

// None when the file is shorter than the 6-byte header.
std::optional<IcoHeader> ReadIcoHeader(FileBytes file);

struct ImageDescription {
  std::uint8_t width = 0;   // as stored: 0 stands for 256
  std::uint8_t height = 0;  // as stored: 0 stands for 256
  std::uint16_t bitCount = 0;
  std::uint32_t imageOffset = 0;  // where the bitmap header starts
};

// The directory entry of image index (counted from 1) and the bit count of
// its bitmap header; none when the file cannot supply either in full.
std::optional<ImageDescription> DescribeImage(FileBytes file, std::uint32_t index);

// At most 40 x 40 pixels, 4 or 8 bits per pixel.
bool IsSupported(const ImageDescription& image);

// The picture in the top-left corner of the cells, every other cell 0; none
// when the file cannot supply the palette and the pixel rows in full. The
// rows are read with the standard bitmap stride (each padded to 4 bytes).
// Only for a supported image.
std::optional<iconfile::IconCells> DecodeImage(FileBytes file, const ImageDescription& image);

// The level 0, 21, 42 or 63 nearest below a 6-bit component v (0..63).
int QuantiseComponent(int v);

// The colour number for an 8-bit red, green and blue.
int ColourFromRgb(int red, int green, int blue);

// Which standard 16-colour palette (palette/windows_palette.h) the 64
// palette bytes (blue, green, red, reserved) hold; the reserved bytes are not
// compared.
palette::DirectMap FindDirectMap(std::span<const std::uint8_t, 64> paletteBytes);

}  // namespace tesserak::ico2tes
