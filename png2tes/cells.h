// From a picture of one pixel a cell to icon cells: linear light, the
// nearest of the 16 colours or error diffusion, and the back colour. The
// reduction to cells is in area_average.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imageio/picture.h"

namespace tesserak::png2tes {

// The opaque part of a pixel: alpha of at least this.
inline constexpr std::uint8_t kOpaqueAlpha = 128;

// An 8-bit sRGB value in linear light (0..1), and back (0..255, unrounded).
double ToLinear(std::uint8_t value);
double ToSrgb(double linear);
// ToLinear of every value.
const std::array<double, 256>& LinearTable();

// The colour number whose editor colour (as tes2png writes it) lies nearest,
// by squared distance in sRGB; ties go to the lower number.
int NearestColour(double red, double green, double blue);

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
