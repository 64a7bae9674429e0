// PNG images in memory (libpng), and pictures of the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dac.h"
#include "framebuffer.h"

namespace tesserak::platform {

struct Image {
  int width = 0, height = 0;
  int channels = 3;  // 3: RGB, 4: RGBA
  std::vector<std::uint8_t> pixels;  // rows top first, no padding
};

// The whole PNG file, or nothing if libpng failed.
std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image);
// Any PNG, converted to 8-bit RGB or RGBA (RGBA when it has transparency).
std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file);

// The screen in the colours the registers show now.
Image ScreenImage(const Framebuffer& screen, const ColourDac& dac);
// Writes the screen as a PNG file; false on failure.
bool WriteScreenPng(const Framebuffer& screen, const ColourDac& dac, const std::string& path);

}  // namespace tesserak::platform
