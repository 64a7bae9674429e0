/*
 * Turns pixel arrays into complete PNG files held in a byte vector. Each EncodePng overload checks
 * its image first, then hands WritePng the pixels, the bytes per row and a callback that sets the
 * header chunks. WritePng owns the libpng structures, and libpng passes its output to
 * AppendToVector piece by piece. Bad input and libpng errors both come back as nullopt.
 */
#include "imageio/png_writer.h"

#include <png.h>

#include <algorithm>

namespace tesserak::imageio {
namespace {

// The io pointer is the vector that WritePng registered; libpng calls this many times for one
// file, so each piece goes at the end.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Writes rows of bytes after setUp has given libpng the header chunks and
// settings; pixels of fewer than 8 bits come one to a byte and are packed.
template <typename SetUp>
std::optional<std::vector<std::uint8_t>> WritePng(const std::uint8_t* pixels, int height, std::size_t rowBytes,
                                                  const SetUp& setUp) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  // Both vectors exist before setjmp, because a jump back from libpng would skip the destructors
  // of objects constructed after it.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // A null info short-circuits before setjmp; otherwise a libpng error in any later call lands
  // here a second time, with a nonzero value.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  setUp(png, info);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
  png_set_rows(png, info, rows.data());
  // Packing puts the first pixel in the high bits: 4-bit indices 1, 2, 3 become the bytes 0x12
  // 0x30. Samples of 8 bits pass unchanged.
  png_write_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbImage& image, RowFilter filter) {
  // The size must match exactly, since the row pointers are computed from it: 2 x 2 RGBA needs 16
  // bytes.
  if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels) {
    return std::nullopt;
  }
  return WritePng(image.pixels.data(), image.height, static_cast<std::size_t>(image.width) * image.channels,
                  [&](png_structp png, png_infop info) {
                    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                                 static_cast<png_uint_32>(image.height), 8,
                                 image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                    if (filter == RowFilter::kUp) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
                  });
}

std::optional<std::vector<std::uint8_t>> EncodePng(const IndexedImage& image) {
  constexpr std::size_t kMaxColours = 16;  // what 4 bits index
  const std::size_t colours = image.palette.size();
  // With 3 colours the indices 0 to 2 pass and 3 is refused; alpha may be shorter than the palette
  // but not longer.
  if (image.width <= 0 || image.height <= 0 || colours == 0 || colours > kMaxColours ||
      image.alpha.size() > colours ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height ||
      std::any_of(image.indices.begin(), image.indices.end(), [&](std::uint8_t i) { return i >= colours; })) {
    return std::nullopt;
  }
  std::vector<png_color> entries;
  for (const palette::Rgb& c : image.palette) entries.push_back({c.r, c.g, c.b});
  return WritePng(image.indices.data(), image.height, static_cast<std::size_t>(image.width),
                  [&](png_structp png, png_infop info) {
                    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                                 static_cast<png_uint_32>(image.height), 4, PNG_COLOR_TYPE_PALETTE,
                                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
                    png_set_compression_level(png, 9);  // a few bytes less at no cost that shows
                    // Without alpha no tRNS chunk is written, and every colour is opaque.
                    if (!image.alpha.empty()) {
                      png_set_tRNS(png, info, image.alpha.data(), static_cast<int>(image.alpha.size()), nullptr);
                    }
                  });
}

}  // namespace tesserak::imageio
