/*
 * Builds an icon file in memory, front to back, in one vector. EncodeIco4 works out the row sizes
 * first, since the directory and the bitmap header state sizes ahead of the data, then appends
 * headers, palette, pixel rows and mask rows. It checks nothing: the index and mask vectors must
 * hold width times height entries.
 */
#include "imageio/ico_encoder.h"

namespace tesserak::imageio {
namespace {

// Low byte first, as the format stores its numbers; Put32 writes the low half first for the same
// reason.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
std::size_t Stride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

}  // namespace

std::vector<std::uint8_t> EncodeIco4(const Ico4Image& image) {
  constexpr std::uint32_t kBitmapHeaderSize = 40;
  constexpr std::uint32_t kImageOffset = 6 + 16;
  const std::size_t stride = Stride(image.width, 4);
  const std::size_t maskStride = Stride(image.width, 1);
  const auto height = static_cast<std::size_t>(image.height);
  // For 40 x 40 the rows take 20 and 8 bytes, so the bitmap has 40 + 64 + 28 * 40 = 1224 bytes and
  // the file 1246.
  const auto bitmapSize = static_cast<std::uint32_t>(kBitmapHeaderSize + 16 * 4 + (stride + maskStride) * height);

  std::vector<std::uint8_t> out;
  out.reserve(kImageOffset + bitmapSize);
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));  // 256 is stored as 0
  out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
  out.push_back(16);  // colours
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 4);  // bits per pixel
  Put32(out, bitmapSize);
  Put32(out, kImageOffset);

  Put32(out, kBitmapHeaderSize);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(image.height * 2));  // the pixels and the mask
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);  // no compression
  Put32(out, static_cast<std::uint32_t>((stride + maskStride) * height));
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, colours used and important
  for (const Rgb8& colour : image.palette) out.insert(out.end(), {colour.blue, colour.green, colour.red, 0});

  const auto pixel = [&](int x, int y) { return static_cast<std::size_t>(y) * image.width + x; };
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < image.width; ++x) {
      const unsigned index = image.transparent[pixel(x, y)] ? 0 : image.index[pixel(x, y)] & 0x0F;
      // The left pixel of a pair takes the high half: indexes 5 and 3 give 0x53.
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskStride, 0);
    for (int x = 0; x < image.width; ++x) {
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
      if (image.transparent[pixel(x, y)]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace tesserak::imageio
