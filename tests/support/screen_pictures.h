// Pictures of the screen written for a look by eye.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "imageio/png_writer.h"

namespace tesserak::testing {

// Each pixel as a square of factor x factor.
inline imageio::RgbImage Enlarged(const imageio::RgbImage& image, int factor) {
  // The result keeps the source's channel count, so the copy below works for RGB and RGBA alike. A
  // factor of 1 gives a plain copy.
  imageio::RgbImage out;
  out.width = image.width * factor, out.height = image.height * factor, out.channels = image.channels;
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height * out.channels));
  // Integer division leads each output pixel back to its source pixel: with factor 3, output
  // columns 3 to 5 all read source column 1.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < out.channels; ++c)
        out.pixels[static_cast<std::size_t>((y * out.width + x) * out.channels + c)] =
            image.pixels[static_cast<std::size_t>(((y / factor) * image.width + x / factor) * image.channels + c)];
  return out;
}

// A failed ASSERT returns from this function only; the calling test runs on unless it checks for a
// fatal failure itself.
inline void WritePng(const imageio::RgbImage& image, const std::string& path) {
  const auto file = imageio::EncodePng(image);
  ASSERT_TRUE(file.has_value());
  // An older picture at the path is replaced, but its folder must exist already.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(file->data(), 1, file->size(), f);
  std::fclose(f);
}

}  // namespace tesserak::testing
