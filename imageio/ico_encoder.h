// A Windows icon file of one 16-colour image with its AND mask.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tesserak::imageio {

struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
};

struct Ico4Image {
  int width = 0, height = 0;       // 1..256 each
  std::array<Rgb8, 16> palette{};
  std::vector<std::uint8_t> index;    // palette index per pixel, rows top first
  std::vector<bool> transparent;      // the AND mask per pixel, rows top first
};

// The whole file: header, one directory entry, the bitmap header, the
// palette, the pixel rows bottom first and the AND mask, rows padded to
// 4 bytes. Transparent pixels are written as index 0, so that they show the
// background unchanged.
std::vector<std::uint8_t> EncodeIco4(const Ico4Image& image);

}  // namespace tesserak::imageio
