// PNG files through libpng: every colour type and bit depth, interlaced or
// not, as 8-bit RGBA.
#pragma once

#include "imageio/picture.h"

namespace tesserak::imageio {

struct PngHeader {
  int width = 0, height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int bitsPerPixel() const;
};

// The IHDR chunk that must follow the signature; nothing else is checked.
Result<PngHeader> ReadPngHeader(Bytes file);

// The whole picture; 16-bit samples rounded to 8 bits, palette and grey
// expanded, tRNS as alpha, alpha 255 where the file has none. A picture
// wider or higher than maxSide is refused before its pixels are read.
Result<Picture> DecodePng(Bytes file, int maxSide = kMaxSide);

// The palette of a palette image (its PLTE chunk); empty for other colour
// types and for a file libpng cannot read as far as its first image data.
std::vector<Rgb8> ReadPngPalette(Bytes file);

}  // namespace tesserak::imageio
