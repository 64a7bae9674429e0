// png2tes on the desktop theme's icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/png2tes/pictures.h"
#include "tests/support/png_decoder.h"
#include "tests/support/tool_checks.h"

namespace tesserak::testing {
namespace {

// The colour of each block of scale x scale pixels, -1 where it is
// transparent: averaged in linear light weighted by alpha, the nearest
// colour by a plain search.
std::vector<int> BlockColours(const imageio::RgbImage& picture, int scale) {
  const auto srgb = [](double l) {
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255 * c));
  };
  const int columns = picture.width / scale, rows = picture.height / scale;
  std::vector<int> colours(static_cast<std::size_t>(columns) * rows, -1);
  for (int cy = 0; cy < rows; ++cy) {
    for (int cx = 0; cx < columns; ++cx) {
      double alpha = 0, sum[3] = {0, 0, 0};
      for (int y = cy * scale; y < (cy + 1) * scale; ++y) {
        for (int x = cx * scale; x < (cx + 1) * scale; ++x) {
          const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * picture.channels];
          const int a = picture.channels == 4 ? p[3] : 255;
          alpha += a;
          for (int c = 0; c < 3; ++c) sum[c] += a * Linear(p[c]);
        }
      }
      if (std::lround(alpha / (scale * scale)) < 128) continue;
      colours[static_cast<std::size_t>(cy) * columns + cx] =
          Nearest(srgb(sum[0] / alpha), srgb(sum[1] / alpha), srgb(sum[2] / alpha));
    }
  }
  return colours;
}

// The icon png2tes must make of the picture at the scale: the block colours,
// on 7 or else the lowest colour they do not use.
void ExpectIconOfBlocks(const iconfile::IconImage& icon, const imageio::RgbImage& picture, int scale) {
  const std::vector<int> want = BlockColours(picture, scale);
  const int columns = picture.width / scale, rows = picture.height / scale;
  bool used[16] = {};
  for (const int colour : want) {
    if (colour >= 0) used[colour] = true;
  }
  int back = 7;
  if (used[7]) {
    back = 0;
    while (back < 16 && used[back]) ++back;
    if (back == 16) back = 7;
  }
  EXPECT_EQ(icon.backColour, back);
  int wrong = 0;
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y) {
      const int colour = x < columns && y < rows ? want[static_cast<std::size_t>(y) * columns + x] : -1;
      wrong += icon.cells[x][y] != (colour < 0 ? back : colour);
    }
  }
  EXPECT_EQ(wrong, 0) << "cells unlike the computation";
}

// The desktop theme's icons, converted and compared with a small computation
// of the test's own: libpng's other decoder, N x N blocks averaged in linear
// light weighted by alpha, the nearest colour by a plain search.
TEST(Png2tes, TheDesktopThemesIconsConvertAsComputed) {
  const fs::path theme = "/usr/share/icons/Adwaita";
  ASSERT_TRUE(fs::is_directory(theme)) << "install adwaita-icon-theme (scripts/deps.sh test)";
  TempFolder dir;
  int converted = 0;
  struct Size {
    const char* folder;
    int scale;
    std::size_t most;  // icons of this size to convert
  };
  for (const Size size : {Size{"16x16", 1, 80}, Size{"22x22", 1, 30}, Size{"24x24", 1, 80}, Size{"32x32", 1, 80},
                          Size{"48x48", 2, 60}, Size{"64x64", 2, 20}, Size{"256x256", 8, 3}, Size{"512x512", 16, 4}}) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(theme / size.folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() == ".png") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    // Spread over the folder: colour and symbolic icons alike.
    const std::size_t step = std::max<std::size_t>(1, files.size() / size.most);
    for (std::size_t i = 0; i < files.size(); i += step) {
      const fs::path& file = files[i];
      SCOPED_TRACE(file.string());
      const auto decoded = DecodePng(ReadBytes(file));
      ASSERT_TRUE(decoded);
      ASSERT_LE(decoded->width / size.scale, 40);
      const RunResult run = Png2tes({file, dir / "icon.TES", "--scale", std::to_string(size.scale)});
      ASSERT_EQ(run.code, 0) << run.err;
      ExpectIconOfBlocks(ReadIcon(dir / "icon.TES"), *decoded, size.scale);
      ++converted;
    }
  }
  EXPECT_GT(converted, 200);
}

}  // namespace
}  // namespace tesserak::testing
