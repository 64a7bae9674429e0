// Writes PNG files of any colour type and bit depth with libpng, with a
// palette, tRNS and interlacing as asked, for the readers' tests and seeds.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A chunk as a PNG file holds it: its length (or the one given, for a chunk
// that lies about it), type, data and checksum.
inline std::vector<std::uint8_t> PngChunk(std::string_view type, const std::vector<std::uint8_t>& data,
                                          std::optional<std::uint32_t> length = std::nullopt) {
  const std::uint32_t told = length.value_or(static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> out;
  out.reserve(12 + data.size());
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(told >> shift));
  for (const char c : type) out.push_back(static_cast<std::uint8_t>(c));
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  crc = ::crc32(crc, data.data(), static_cast<uInt>(data.size()));
  out.insert(out.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
  return out;
}

// The signature and the header chunk of a PNG file.
inline std::vector<std::uint8_t> PngStart(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                          bool interlaced = false) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::vector<std::uint8_t> header = {
      std::uint8_t(width >> 24),  std::uint8_t(width >> 16),  std::uint8_t(width >> 8),  std::uint8_t(width),
      std::uint8_t(height >> 24), std::uint8_t(height >> 16), std::uint8_t(height >> 8), std::uint8_t(height),
      std::uint8_t(bitDepth),     std::uint8_t(colourType),   0,                         0,
      std::uint8_t(interlaced ? 1 : 0)};
  const std::vector<std::uint8_t> chunk = PngChunk("IHDR", header);
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// A picture too large to hold, written to a file row by row: fill gives each
// row's bytes as the file stores them (before filtering).
inline void WriteLargePng(const std::string& path, int width, int height, int bitDepth, int colourType, bool interlaced,
                          const std::function<void(int y, std::vector<std::uint8_t>& row)>& fill) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      fill(y, row);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace tesserak::testing
