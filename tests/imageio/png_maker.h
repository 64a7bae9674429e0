// Writes PNG files of any colour type and bit depth with libpng, with a
// palette, tRNS and interlacing as asked, for the readers' tests and seeds.
#pragma once

#include <png.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tesserak::testing {

struct PngLayout {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;     // for PNG_COLOR_TYPE_PALETTE
  std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette image
  bool transparentColour = false;     // tRNS of a grey or RGB image
  png_color_16 transparent{};         // its grey or red, green and blue
  // The samples of pixel (x, y) at the bit depth: one per channel.
  std::function<std::vector<unsigned>(int x, int y)> samples;
};

inline int ChannelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

inline void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

inline std::vector<std::uint8_t> MakePng(const PngLayout& layout) {
  std::vector<std::uint8_t> out;
  const int channels = ChannelsOf(layout.colourType);
  const std::size_t rowBytes = (static_cast<std::size_t>(layout.width) * channels * layout.bitDepth + 7) / 8;
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(layout.height), std::vector<std::uint8_t>(rowBytes, 0));
  for (int y = 0; y < layout.height; ++y) {
    std::size_t bit = 0;
    for (int x = 0; x < layout.width; ++x) {
      for (const unsigned sample : layout.samples(x, y)) {
        auto& row = rows[static_cast<std::size_t>(y)];
        if (layout.bitDepth == 16) {
          row[bit / 8] = static_cast<std::uint8_t>(sample >> 8);
          row[bit / 8 + 1] = static_cast<std::uint8_t>(sample);
        } else {
          row[bit / 8] |= static_cast<std::uint8_t>(sample << (8 - layout.bitDepth - bit % 8));
        }
        bit += static_cast<std::size_t>(layout.bitDepth);
      }
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test picture");
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), layout.bitDepth,
               layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.paletteAlpha.empty()) {
    png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
  } else if (layout.transparentColour) {
    png_color_16 colour = layout.transparent;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA picture as a PNG file.
inline std::vector<std::uint8_t> MakeRgbaPng(int width, int height, const std::function<std::vector<unsigned>(int, int)>& rgba) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.samples = rgba;
  return MakePng(layout);
}

}  // namespace tesserak::testing
