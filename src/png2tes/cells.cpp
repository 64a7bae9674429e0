/*
 * Turns pixels into colour numbers and these into the cells of an icon. NearestColours and
 * DitheredColours both measure through NearestColour against one shared table, and the grid either
 * gives goes on to DefaultBackColour and PlaceCells. RecolourStandardPalette changes the pixels
 * themselves, so it has its effect only before the colours are matched.
 */
#include "png2tes/cells.h"

#include <algorithm>
#include <cmath>

#include "imageio/resample.h"
#include "palette/palette.h"
#include "palette/windows_palette.h"

namespace tesserak::png2tes {
namespace {

using imageio::ToLinear;
using imageio::ToSrgb;
using palette::kColours;

// The same colours on two scales: srgb for measuring distance, linear for the error that dithering
// passes on.
struct Palette {
  std::array<std::array<double, 3>, kColours> srgb{};
  std::array<std::array<double, 3>, kColours> linear{};
};

// Built on the first call and shared from then on, so the conversion to linear light is done once
// a colour.
const Palette& EditorPalette() {
  static const Palette palette = [] {
    Palette p;
    for (int c = 0; c < kColours; ++c) {
      const palette::Rgb rgb = palette::StandardColour(c);  // as tes2png draws
      p.srgb[c] = {double(rgb.r), double(rgb.g), double(rgb.b)};
      p.linear[c] = {ToLinear(rgb.r), ToLinear(rgb.g), ToLinear(rgb.b)};
    }
    return p;
  }();
  return palette;
}

}  // namespace

// The arguments are on the 0 to 255 scale of the table but need not be whole numbers, which
// dithering relies on.
int NearestColour(double red, double green, double blue) {
  const Palette& palette = EditorPalette();
  int best = 0;
  double bestDistance = 0;
  for (int c = 0; c < kColours; ++c) {
    const auto& p = palette.srgb[static_cast<std::size_t>(c)];
    const double distance = (red - p[0]) * (red - p[0]) + (green - p[1]) * (green - p[1]) + (blue - p[2]) * (blue - p[2]);
    // Colour 0 is taken unseen to start the search; the strict comparison then keeps the lower
    // number on a tie.
    if (c == 0 || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

// Changes the picture in place and leaves alpha as it was. A palette of other than 16 entries, or
// one without a direct map, returns false before any pixel is touched.
bool RecolourStandardPalette(imageio::Picture& picture, std::span<const imageio::Rgb8> filePalette) {
  constexpr std::size_t kEntries = 16;
  if (filePalette.size() != kEntries) return false;
  std::array<palette::Rgb, kEntries> entries{};
  for (std::size_t i = 0; i < kEntries; ++i) entries[i] = {filePalette[i].red, filePalette[i].green, filePalette[i].blue};
  const palette::DirectMap map = palette::FindDirectMap(entries);
  if (map == palette::DirectMap::kNone) return false;
  // The entries are distinct colours, so a pixel's colour tells its index.
  for (std::size_t at = 0; at + 4 <= picture.rgba.size(); at += 4) {
    std::uint8_t* p = &picture.rgba[at];
    const imageio::Rgb8 colour{p[0], p[1], p[2]};
    const auto index = static_cast<int>(std::find(filePalette.begin(), filePalette.end(), colour) - filePalette.begin());
    // A colour that is not in the palette stays as it is and is matched by distance later.
    if (index == static_cast<int>(kEntries)) continue;
    const palette::Rgb shown = palette::StandardColour(palette::DirectMapColour(map, index));
    p[0] = shown.r;
    p[1] = shown.g;
    p[2] = shown.b;
  }
  return true;
}

ColourGrid NearestColours(const imageio::Picture& picture) {
  ColourGrid grid{picture.width, picture.height, {}};
  grid.colour.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      grid.colour.push_back(p[3] >= kOpaqueAlpha ? NearestColour(p[0], p[1], p[2]) : -1);
    }
  }
  return grid;
}

// Each pixel takes the colour nearest to its own value plus the error passed on to it, and hands
// what is left to four neighbours not yet visited. Errors are added in linear light, but the match
// is made in sRGB like NearestColours.
ColourGrid DitheredColours(const imageio::Picture& picture) {
  const Palette& palette = EditorPalette();
  const int width = picture.width;
  ColourGrid grid{width, picture.height, std::vector<int>(static_cast<std::size_t>(width) * picture.height, -1)};
  // The error carried into this row and the next, one pixel of margin each side.
  std::vector<std::array<double, 3>> here(static_cast<std::size_t>(width) + 2), next(here.size());
  for (int y = 0; y < picture.height; ++y) {
    // After the swap below, next still holds the errors of a row already done; they would be added
    // a second time if not cleared.
    std::fill(next.begin(), next.end(), std::array<double, 3>{0, 0, 0});
    const bool leftToRight = y % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = leftToRight ? i : width - 1 - i;
      const std::uint8_t* p = picture.at(x, y);
      // A transparent pixel keeps -1 and passes nothing on: error that reached it ends here and
      // does not colour what lies beyond.
      if (p[3] < kOpaqueAlpha) continue;
      // Shifted by the margin, so that cell - step and cell + step stay inside the row at both
      // ends.
      const auto cell = static_cast<std::size_t>(x + 1);
      std::array<double, 3> wanted{};
      // The clamp keeps errors from piling up beyond what a colour can show, since the new error
      // is measured from the clamped value.
      for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(ToLinear(p[c]) + here[cell][c], 0.0, 1.0);
      const int colour = NearestColour(ToSrgb(wanted[0]), ToSrgb(wanted[1]), ToSrgb(wanted[2]));
      grid.colour[static_cast<std::size_t>(y) * width + x] = colour;
      for (int c = 0; c < 3; ++c) {
        const double error = wanted[c] - palette.linear[static_cast<std::size_t>(colour)][c];
        // The shares add up to 16/16. An error of 0.16 gives 0.07 to the next pixel in walking
        // order and, in the row below, 0.03 behind, 0.05 straight down and 0.01 ahead.
        here[cell + step][c] += error * 7 / 16;
        next[cell - step][c] += error * 3 / 16;
        next[cell][c] += error * 5 / 16;
        next[cell + step][c] += error * 1 / 16;
      }
    }
    std::swap(here, next);
  }
  return grid;
}

int DefaultBackColour(const ColourGrid& grid) {
  constexpr int kPreferred = 7;
  std::array<bool, kColours> used{};
  for (const int colour : grid.colour) {
    if (colour >= 0) used[static_cast<std::size_t>(colour)] = true;
  }
  // A back colour that no opaque pixel has keeps the transparent cells distinct from the picture.
  if (!used[kPreferred]) return kPreferred;
  for (int c = 0; c < kColours; ++c) {
    if (!used[static_cast<std::size_t>(c)]) return c;
  }
  return kPreferred;
}

// The cells are indexed column first, the grid row by row. A grid larger than the icon loses its
// right and bottom parts here, so reduction has to come earlier.
iconfile::IconCells PlaceCells(const ColourGrid& grid, int backColour) {
  iconfile::IconCells cells{};
  for (auto& column : cells) column.fill(static_cast<std::int16_t>(backColour));
  for (int y = 0; y < std::min(grid.height, iconfile::kIconSide); ++y) {
    for (int x = 0; x < std::min(grid.width, iconfile::kIconSide); ++x) {
      const int colour = grid.colour[static_cast<std::size_t>(y) * grid.width + x];
      if (colour >= 0) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int16_t>(colour);
    }
  }
  return cells;
}

}  // namespace tesserak::png2tes
