/*
 * Converts between pixels and PNG bytes in memory through libpng, and saves the emulated screen as
 * a picture: WriteScreenPng builds an RGB image with ScreenImage, encodes it with EncodePng and
 * writes the result to a file. Encoding and decoding return nullopt on failure. A libpng error
 * does not return to the failing call but jumps back to the setjmp in the function that started
 * the work.
 */
#include "png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tesserak::platform {
namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

struct ReadCursor {
  const std::vector<std::uint8_t>* file;
  std::size_t offset;
};

void ReadFromVector(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never reads past the end of the file's bytes.
  if (cursor->offset + length > cursor->file->size()) png_error(png, "PNG data ends early");
  std::memcpy(data, cursor->file->data() + cursor->offset, length);
  cursor->offset += length;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image) {
  // The size must match exactly, because the row pointers below are computed from it: 40 x 40 with
  // 3 channels needs 4800 bytes.
  if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels) {
    return std::nullopt;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  // setjmp gives 0 at first and another value when libpng reports an error later. The vectors are
  // declared above it so that the jump does not cross their construction.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (int y = 0; y < image.height; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
        image.pixels.data() + static_cast<std::size_t>(y) * image.width * image.channels);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file) {
  // The length is tested first, since the signature check reads eight bytes.
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  Image image;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return std::nullopt;
  }
  ReadCursor cursor{&file, 0};
  png_set_read_fn(png, &cursor, ReadFromVector);
  png_read_info(png, info);
  // These three steps bring palette, grey and 16-bit pictures to 8-bit RGB or RGBA. They must
  // precede png_read_update_info, or the channel count read below would describe the stored
  // format.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.channels = png_get_channels(png, info);
  if (image.channels != 3 && image.channels != 4) png_error(png, "unexpected channel count");
  // The pixels get their final size before the row pointers are taken; a later resize could move
  // them.
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  rows.resize(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        image.pixels.data() + static_cast<std::size_t>(y) * image.width * image.channels;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

Image ScreenImage(const Framebuffer& screen, const ColourDac& dac) {
  Image image{kScreenWidth, kScreenHeight, 3, {}};
  image.pixels.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3);
  std::size_t i = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = screen.row(y);
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb c = dac.colour8(row[x]);
      image.pixels[i++] = c.r;
      image.pixels[i++] = c.g;
      image.pixels[i++] = c.b;
    }
  }
  return image;
}

bool WriteScreenPng(const Framebuffer& screen, const ColourDac& dac, const std::string& path) {
  const auto png = EncodePng(ScreenImage(screen, dac));
  if (!png) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  // fwrite may only fill the buffer, so the flush brings a full disk into the result.
  return std::fwrite(png->data(), 1, png->size(), f.get()) == png->size() && std::fflush(f.get()) == 0;
}

}  // namespace tesserak::platform
