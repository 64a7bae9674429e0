// Pictures reduced by area averaging in linear light: png2tes's --fit and
// tes2ico's small sizes.
#pragma once

#include <cstdint>
#include <utility>

#include "imageio/picture.h"

namespace tesserak::imageio {

// An 8-bit sRGB value in linear light (0..1), and back (0..255, unrounded).
double ToLinear(std::uint8_t value);
double ToSrgb(double linear);

// The picture reduced to width x height by area averaging in linear light,
// each pixel weighted by its alpha (premultiplied); straight alpha out.
Picture Resample(const Picture& picture, int width, int height);

// A width x height shape brought within side x side, keeping its proportion:
// the longer side becomes side, the other is rounded and at least 1.
std::pair<int, int> FitWithin(int width, int height, int side);

}  // namespace tesserak::imageio
