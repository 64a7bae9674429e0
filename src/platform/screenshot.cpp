/*
 * Converts the screen to 8-bit RGB through the current colour registers and writes it as a PNG,
 * reporting failure by returning false.
 */
#include "platform/screenshot.h"

#include <cstdio>
#include <memory>

namespace tesserak::platform {

imageio::RgbImage ScreenImage(const Framebuffer& screen, const ColourDac& dac) {
  imageio::RgbImage image{kScreenWidth, kScreenHeight, 3, {}};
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
  // Encoding comes before opening, so a failed encode leaves an existing file at the path alone.
  const auto png = imageio::EncodePng(ScreenImage(screen, dac));
  if (!png) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  // The flush brings out buffered write errors here, since the result of the automatic fclose is
  // dropped.
  return std::fwrite(png->data(), 1, png->size(), f.get()) == png->size() && std::fflush(f.get()) == 0;
}

}  // namespace tesserak::platform
