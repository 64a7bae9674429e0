// PNG files through libpng: every colour type and bit depth, interlaced or
// not, as 8-bit RGBA, handed on row by row as they are decoded. Text and
// every other ancillary chunk is skipped unread.
#pragma once

#include <optional>

#include "imageio/picture.h"
#include "imageio/source.h"

namespace tesserak::imageio {

struct PngHeader {
  int width = 0, height = 0;
  int bitDepth = 0;
  int colourType = 0;
  bool interlaced = false;
  int bitsPerPixel() const;
};

// The IHDR chunk that must follow the signature; nothing else is checked.
Result<PngHeader> ReadPngHeader(Bytes file);
// The same for the PNG image of size bytes at offset.
Result<PngHeader> ReadPngHeader(Source& source, std::uint64_t offset, std::uint64_t size);

// The most pixel data read, as the file stores it before compression
// (width x height x bits per pixel): inflating it is what takes time.
inline constexpr std::uint64_t kMaxPixelBytes = 256 * 1024 * 1024;
// The largest interlaced picture read: its passes are put together in a
// whole picture first, 4 bytes a pixel, where other pictures need one row.
inline constexpr std::uint64_t kMaxInterlacedPixels = 8 * 1024 * 1024;

// Why a picture of this header is refused for its size, before its pixels
// are read, if it is: wider or higher than maxSide, more than
// kMaxPixelBytes, or interlaced and more than kMaxInterlacedPixels.
std::optional<Failure> PngRefusal(const PngHeader& header, int maxSide = kMaxSide);

// The PNG image of size bytes at offset, its rows to sink; 16-bit samples
// rounded to 8 bits, palette and grey expanded, tRNS as alpha, alpha 255
// where the file has none. A picture wider or higher than maxSide, of more
// than kMaxPixelBytes, or an interlaced one of more than
// kMaxInterlacedPixels, is refused before its pixels are read, and so is a
// chunk that claims more bytes than the file has left. None when the whole
// image was decoded.
std::optional<Failure> DecodePng(Source& source, std::uint64_t offset, std::uint64_t size, RowSink& sink,
                                 int maxSide = kMaxSide);

// The whole picture of a PNG file in memory.
Result<Picture> DecodePng(Bytes file, int maxSide = kMaxSide);

// The palette of a palette image (its PLTE chunk); empty for other colour
// types and for a file libpng cannot read as far as its first image data.
std::vector<Rgb8> ReadPngPalette(Source& source, std::uint64_t offset, std::uint64_t size);
std::vector<Rgb8> ReadPngPalette(Bytes file);

}  // namespace tesserak::imageio
