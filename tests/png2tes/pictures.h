// What png2tes's tests make and compute for themselves: its run in-process,
// the editor's colours written out, the nearest of them by a plain search,
// pixels and icon file images in them, and brightness in linear light.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "png2tes/png2tes.h"
#include "tests/support/ico_writer.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {

inline RunResult Png2tes(const std::vector<std::string>& args, fileio::FileOps& ops = fileio::SystemFileOps()) {
  return RunTool(png2tes::RunPng2tes, args, ops);
}

// The editor's colours as tes2png writes them, written out.
inline constexpr int kColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The nearest colour by a plain search over whole numbers, ties to the lower.
inline int Nearest(int r, int g, int b) {
  int best = 0, bestDistance = 1 << 30;
  for (int c = 0; c < 16; ++c) {
    const int d = (r - kColours[c][0]) * (r - kColours[c][0]) + (g - kColours[c][1]) * (g - kColours[c][1]) +
                  (b - kColours[c][2]) * (b - kColours[c][2]);
    if (d < bestDistance) best = c, bestDistance = d;
  }
  return best;
}

using Pixel = std::vector<unsigned>;  // red, green, blue, alpha
inline Pixel Colour(int c, unsigned alpha = 255) {
  return {unsigned(kColours[c][0]), unsigned(kColours[c][1]), unsigned(kColours[c][2]), alpha};
}


// An icon file image in one colour, so that cell (0, 0) tells which was taken.
inline IcoImage Solid(int side, int bits, int colour) {
  IcoImage image{side, side, bits, {}, {}, {}, {}, {}};
  const Bgra bgra{std::uint8_t(kColours[colour][2]), std::uint8_t(kColours[colour][1]), std::uint8_t(kColours[colour][0]), 255};
  if (bits <= 8) {
    image.palette = {bgra};
    image.pixel = [](int, int) { return 0; };
  } else {
    image.colour = [bgra](int, int) { return bgra; };
  }
  return image;
}

// An 8-bit sRGB component in linear light.
inline double Linear(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double LinearLuminance(int r, int g, int b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }

}  // namespace tesserak::testing
