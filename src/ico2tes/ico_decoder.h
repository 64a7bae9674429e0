// Windows icon files (".ICO"): the header, one image's directory entry and
// bitmap header, and the reduction of its 16- or 256-colour pixels to the
// 16 colour numbers of a 40 x 40 icon. Works on the whole file in memory;
// every read is checked against the file's size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "iconfile/icon_codec.h"

namespace tesserak::ico2tes {

using FileBytes = std::span<const std::uint8_t>;

struct IcoHeader {
  std::uint16_t type = 0;   // 1 for an icon
  std::uint16_t count = 0;  // the number of images
};

struct PaletteRgb {
  std::uint8_t red, green, blue;
};

// The standard 16-colour palette of Windows icons, and the colour number
// direct map A gives each of its entries.
inline constexpr std::array<PaletteRgb, 16> kReferencePalette1 = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
inline constexpr std::array<std::int16_t, 16> kDirectMapA = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// Direct map B, for the second standard palette (entries 7 and 8 swapped).
inline constexpr std::array<std::int16_t, 16> kDirectMapB = {0, 4, 2, 6, 1, 5, 3, 8, 7, 12, 10, 14, 9, 13, 11, 15};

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

enum class DirectMap { kNone, kA, kB };

// Which standard 16-colour palette the 64 palette bytes (blue, green, red,
// reserved) hold; the reserved bytes are not compared.
DirectMap FindDirectMap(std::span<const std::uint8_t, 64> palette);

// The colour number direct map A or B gives palette index 0..15.
int DirectMapColour(DirectMap map, int index);

}  // namespace tesserak::ico2tes
