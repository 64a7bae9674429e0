// Windows icon files: 16-colour images with their AND mask, and 32-bit images
// with alpha, stored as bitmaps (with the AND mask too) or as PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "imageio/picture.h"

namespace tesserak::imageio {

struct Ico4Image {
  int width = 0, height = 0;       // 1..256 each
  std::array<Rgb8, 16> palette{};
  std::vector<std::uint8_t> index;    // palette index per pixel, rows top first
  std::vector<bool> transparent;      // the AND mask per pixel, rows top first
};

// 8-bit red, green, blue and straight (not premultiplied) alpha.
struct Ico32Image {
  Picture picture;  // 1..256 pixels each side
  bool png = false;  // stored as a PNG file rather than as a bitmap
};

using IcoImage = std::variant<Ico4Image, Ico32Image>;

// The whole file: header, one directory entry per image in their order, then
// the images' bytes: the first image's, where file(1) looks for them (right
// after the directory), the PNG files', and the other bitmaps' in their
// order. gdk-pixbuf passes over PNG images and takes the bitmap of most
// pixels times bits, but reads its rows from the furthest it has looked:
// when that is the first image, the PNG files' bytes come before it.
//
// A bitmap is its 40-byte header, the palette (16-colour images), the pixel
// rows bottom first and the AND mask, rows padded to 4 bytes. Transparent
// pixels of a 16-colour image are written as index 0, so that they show the
// background unchanged; a 32-bit bitmap's mask is set where alpha is below
// 128, for readers that take the mask alone. None when libpng fails.
std::optional<std::vector<std::uint8_t>> EncodeIco(std::span<const IcoImage> images);

// A file of the one 16-colour image.
std::vector<std::uint8_t> EncodeIco4(const Ico4Image& image);

}  // namespace tesserak::imageio
