// Any PNG file read back as 8-bit RGB, or RGBA when it has transparency: how
// the tests see what a tool wrote, and whether it wrote an alpha channel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "imageio/png_writer.h"

namespace tesserak::testing {

// Decodes a PNG held in memory through libpng. DecodePng hands libpng the ReadPngBytes callback,
// which copies each requested piece from the vector and moves the shared cursor on. An error, from
// libpng or raised here with png_error, jumps back to the setjmp branch, which frees the structs
// and returns none.
struct PngReadCursor {
  const std::vector<std::uint8_t>* file;
  std::size_t offset;
};

inline void ReadPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<PngReadCursor*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never runs past the end.
  if (cursor->offset + length > cursor->file->size()) png_error(png, "PNG data ends early");
  std::memcpy(data, cursor->file->data() + cursor->offset, length);
  cursor->offset += length;
}

// None when libpng cannot read it.
inline std::optional<imageio::RgbImage> DecodePng(const std::vector<std::uint8_t>& file) {
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp, so that the error jump skips no destructor.
  imageio::RgbImage image;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return std::nullopt;
  }
  PngReadCursor cursor{&file, 0};
  png_set_read_fn(png, &cursor, ReadPngBytes);
  png_read_info(png, info);
  // Palette and low-bit grey become 8-bit samples, and a tRNS chunk becomes alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Without this the channel count below would ignore the conversions.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.channels = png_get_channels(png, info);
  if (image.channels != 3 && image.channels != 4) png_error(png, "unexpected channel count");
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  rows.resize(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Rows are packed: at width 2 in RGB, row 1 starts at byte 6.
    rows[static_cast<std::size_t>(y)] = image.pixels.data() + static_cast<std::size_t>(y) * image.width * image.channels;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace tesserak::testing
