// From a picture to icon cells: reduction in linear light, the nearest of the
// 16 colours or error diffusion, and the back colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imageio/picture.h"

namespace tesserak::png2tes {

// The opaque part of a pixel: alpha of at least this.
inline constexpr std::uint8_t kOpaqueAlpha = 128;

// The colour number whose editor colour (as tes2png writes it) lies nearest,
// by squared distance in sRGB; ties go to the lower number.
int NearestColour(double red, double green, double blue);

// A picture whose palette is exactly a standard Windows 16-colour palette
// (either of the two ico2tes knows: entries 7 and 8 may be swapped) names its
// colours by index: each pixel takes the editor colour that ico2tes's direct
// map gives its palette entry, so that the nearest colour is that colour
// number. Any other picture is left as it is. Whether it applied.
bool RecolourStandardPalette(imageio::Picture& picture, std::span<const imageio::Rgb8> filePalette);

// A colour number per pixel, rows top first, or -1 where the pixel is
// transparent (alpha below 128).
struct ColourGrid {
  int width = 0, height = 0;
  std::vector<int> colour;
};

// The nearest colour of each opaque pixel.
ColourGrid NearestColours(const imageio::Picture& picture);
// Floyd-Steinberg error diffusion in linear light over the opaque pixels,
// rows in serpentine order.
ColourGrid DitheredColours(const imageio::Picture& picture);

// 7, or when an opaque pixel is 7 the lowest colour no opaque pixel is
// (7 again when all 16 are used).
int DefaultBackColour(const ColourGrid& grid);

// The grid in the top-left cells; transparent pixels and every other cell
// take the back colour.
iconfile::IconCells PlaceCells(const ColourGrid& grid, int backColour);

}  // namespace tesserak::png2tes
