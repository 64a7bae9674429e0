/*
 * Turns an icon's cells into square 32-bit pictures in two stages. AreaPicture draws the cells
 * once, and SizedPicture takes that drawing for each side wanted, enlarging or reducing it. Both
 * ways end in Centred, which needs the scaled picture to be no larger than the side.
 */
#include "tes2ico/sized_images.h"

#include <algorithm>
#include <cstring>

#include "imageio/resample.h"
#include "palette/palette.h"

namespace tesserak::tes2ico {
namespace {

using imageio::Picture;

// A side x side picture of transparency with the picture in its middle,
// each pixel made scale x scale, a row at a time: one row drawn, the others
// copied from it.
Picture Centred(const Picture& picture, int scale, int side) {
  Picture out;
  out.width = side;
  out.height = side;
  const std::size_t sideBytes = static_cast<std::size_t>(side) * 4;
  out.rgba.assign(sideBytes * side, 0);
  const int width = picture.width * scale;
  // Halving before the times 4 keeps the offset on a whole pixel: 33 pixels in 48 leave 15, so 7
  // go left and the row starts at byte 28.
  const std::size_t left = static_cast<std::size_t>(side - width) / 2 * 4;
  const int top = (side - picture.height * scale) / 2;
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = &out.rgba[static_cast<std::size_t>(top + y * scale) * sideBytes + left];
    for (int x = 0; x < width; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, picture.at(x / scale, y), 4);
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(row + copy * sideBytes, row, static_cast<std::size_t>(width) * 4);
    }
  }
  return out;
}

}  // namespace

Picture AreaPicture(const iconfile::IconImage& icon, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Cells are indexed by column first, while the pixels are appended row by row.
      const int colour = icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      if (colour == icon.backColour) {
        picture.rgba.insert(picture.rgba.end(), {0, 0, 0, 0});
        continue;
      }
      const palette::Rgb rgb = palette::StandardColour(colour);
      picture.rgba.insert(picture.rgba.end(), {rgb.r, rgb.g, rgb.b, 255});
    }
  }
  return picture;
}

Picture SizedPicture(const Picture& area, int side) {
  // Whole division: a 40 x 20 area in 256 gives 6, so 240 x 120 pixels with margins of 8 and 68.
  // In 32 it gives 0, and the area is reduced instead.
  const int scale = side / std::max(area.width, area.height);
  if (scale >= 1) return Centred(area, scale, side);
  const auto [width, height] = imageio::FitWithin(area.width, area.height, side);
  return Centred(imageio::Resample(area, width, height), 1, side);
}

}  // namespace tesserak::tes2ico
