// Builds Windows icon files in the layout real ones have: header, directory,
// then per image a 40-byte bitmap header (height doubled for the mask), the
// palette, the pixel rows bottom first padded to 4 bytes, and the AND mask;
// or a PNG file in place of the bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tesserak::testing {

struct Bgra {
  std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

struct IcoImage {
  int width = 16;  // 256 is stored as 0
  int height = 16;
  int bits = 4;
  std::vector<Bgra> palette;              // 2^bits entries for bits <= 8
  std::function<int(int x, int y)> pixel;  // palette index, y = 0 the top row
  std::function<Bgra(int x, int y)> colour = {};  // 24 and 32 bits; reserved is the alpha
  std::function<bool(int x, int y)> masked = {};  // the AND mask bit; none: all clear
  std::vector<std::uint8_t> png = {};             // written instead of the bitmap when not empty
};

inline void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
inline std::size_t RowStride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

// The bitmap of one image: header, palette, pixels and mask.
inline std::vector<std::uint8_t> BitmapOf(const IcoImage& image) {
  if (!image.png.empty()) return image.png;
  std::vector<std::uint8_t> out;
  const std::size_t stride = RowStride(image.width, image.bits);
  const std::size_t maskStride = RowStride(image.width, 1);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(image.height * 2));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(image.bits));
  Put32(out, 0);  // no compression
  Put32(out, static_cast<std::uint32_t>((stride + maskStride) * image.height));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  if (image.bits <= 8) {
    for (std::size_t i = 0; i < (std::size_t{1} << image.bits); ++i) {
      const Bgra entry = i < image.palette.size() ? image.palette[i] : Bgra{};
      out.insert(out.end(), {entry.blue, entry.green, entry.red, entry.reserved});
    }
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    if (image.bits <= 8 && image.pixel) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned index = static_cast<unsigned>(image.pixel(x, y));
        const int bit = x * image.bits;
        row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - image.bits - bit % 8));
      }
    }
    if (image.bits > 8 && image.colour) {
      const std::size_t bytes = static_cast<std::size_t>(image.bits / 8);
      for (int x = 0; x < image.width; ++x) {
        const Bgra c = image.colour(x, y);
        const std::uint8_t values[4] = {c.blue, c.green, c.red, c.reserved};
        for (std::size_t i = 0; i < bytes && i < 4; ++i) row[x * bytes + i] = values[i];
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskStride, 0);
    for (int x = 0; image.masked && x < image.width; ++x) {
      if (image.masked(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

inline std::vector<std::uint8_t> BuildIco(const std::vector<IcoImage>& images, unsigned type = 1) {
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, static_cast<unsigned>(images.size()));
  std::vector<std::vector<std::uint8_t>> bitmaps;
  for (const IcoImage& image : images) bitmaps.push_back(BitmapOf(image));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IcoImage& image = images[i];
    out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));
    out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
    out.push_back(static_cast<std::uint8_t>(image.bits < 8 ? 1 << image.bits : 0));
    out.push_back(0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(image.bits));
    Put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bitmaps[i].size());
  }
  for (const auto& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

// The standard 16-colour palette (entries 7 light grey, 8 dark grey).
inline std::vector<Bgra> StandardPalette() {
  const std::array<std::array<std::uint8_t, 3>, 16> rgb = {{
      {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
      {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255},
      {255, 255, 255},
  }};
  std::vector<Bgra> out;
  for (const auto& c : rgb) out.push_back({c[2], c[1], c[0], 0});
  return out;
}

}  // namespace tesserak::testing
