#include "tes2ico/sized_images.h"

#include <algorithm>
#include <cstring>

#include "imageio/resample.h"
#include "palette/palette.h"

namespace tesserak::tes2ico {
namespace {

using imageio::Picture;

Picture Enlarged(const Picture& picture, int scale) {
  Picture out;
  out.width = picture.width * scale;
  out.height = picture.height * scale;
  const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
  out.rgba.resize(rowBytes * out.height);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = &out.rgba[static_cast<std::size_t>(y) * scale * rowBytes];
    for (int x = 0; x < out.width; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, picture.at(x / scale, y), 4);
    for (int copy = 1; copy < scale; ++copy) std::memcpy(row + copy * rowBytes, row, rowBytes);
  }
  return out;
}

Picture Centred(const Picture& picture, int side) {
  Picture out;
  out.width = side;
  out.height = side;
  out.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
  const int left = (side - picture.width) / 2;
  const int top = (side - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(&out.rgba[(static_cast<std::size_t>(top + y) * side + left) * 4], picture.at(0, y),
                static_cast<std::size_t>(picture.width) * 4);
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
  const int scale = side / std::max(area.width, area.height);
  if (scale >= 1) return Centred(Enlarged(area, scale), side);
  const auto [width, height] = imageio::FitWithin(area.width, area.height, side);
  return Centred(imageio::Resample(area, width, height), side);
}

}  // namespace tesserak::tes2ico
