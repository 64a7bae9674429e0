/*
 * Resizes pictures by sharing each source pixel's light among the target pixels it overlaps, and
 * works out sizes that fit a square. Resample gets its overlap weights from Shares, once for
 * columns and once for rows, and adds up alpha and alpha-weighted linear colour. Only at the end
 * are the sums divided, turned back to sRGB and rounded, so rounding errors do not build up.
 */
#include "imageio/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tesserak::imageio {
namespace {

const std::array<double, 256>& LinearTable() {
  // Built on the first call and kept, so that converting a pixel needs no pow.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      // The sRGB curve is straight near black: 10 (0.0392) still takes the division, 11 (0.0431)
      // the power.
      t[static_cast<std::size_t>(v)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// Where a row of `from` pixels lands in `to` pixels: for each source pixel
// the target pixels it covers, and how much, counted exactly in units of
// which a source pixel has `to` and a target pixel `from`.
struct Share {
  int target;
  double weight;
};
// From 3 pixels to 2, source 0 gives target 0 a weight of 2, source 1 gives 1 to each target, and
// source 2 gives target 1 a weight of 2. Each target thus collects 3, which is `from`.
std::vector<std::vector<Share>> Shares(int from, int to) {
  std::vector<std::vector<Share>> shares(static_cast<std::size_t>(from));
  for (std::int64_t s = 0; s < from; ++s) {
    const std::int64_t begin = s * to, end = (s + 1) * to;
    for (std::int64_t t = begin / from; t < to && t * from < end; ++t) {
      const std::int64_t overlap = std::min(end, (t + 1) * from) - std::max(begin, t * from);
      if (overlap > 0) shares[static_cast<std::size_t>(s)].push_back({static_cast<int>(t), static_cast<double>(overlap)});
    }
  }
  return shares;
}

// Halves round away from zero; the clamp catches sums that floating point carries just outside the
// range.
std::uint8_t Round8(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

double ToLinear(std::uint8_t value) { return LinearTable()[value]; }

// The inverse of the table's curve: 0.5 gives about 187.5, left for Round8 to round.
double ToSrgb(double linear) {
  const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return 255 * c;
}

Picture Resample(const Picture& picture, int width, int height) {
  const auto columns = Shares(picture.width, width);
  const auto rows = Shares(picture.height, height);
  // Per target pixel: alpha (0..255), and red, green and blue in linear light
  // times alpha.
  std::vector<std::array<double, 4>> sums(static_cast<std::size_t>(width) * height, {0, 0, 0, 0});
  std::vector<std::array<double, 4>> row(static_cast<std::size_t>(width));
  for (int y = 0; y < picture.height; ++y) {
    // The buffer is reused, so the previous source row has to be cleared out of it.
    std::fill(row.begin(), row.end(), std::array<double, 4>{0, 0, 0, 0});
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      const double alpha = p[3];  // whole numbers, so that the alpha sums are exact
      // A fully transparent pixel adds nothing, so its hidden colour cannot tint its neighbours.
      if (alpha == 0) continue;
      const std::array<double, 4> value = {alpha, alpha * ToLinear(p[0]), alpha * ToLinear(p[1]), alpha * ToLinear(p[2])};
      for (const Share& share : columns[static_cast<std::size_t>(x)]) {
        auto& sum = row[static_cast<std::size_t>(share.target)];
        for (int i = 0; i < 4; ++i) sum[i] += share.weight * value[i];
      }
    }
    // The row is already at target width; it now goes to each target row it overlaps.
    for (const Share& share : rows[static_cast<std::size_t>(y)]) {
      auto* target = &sums[static_cast<std::size_t>(share.target) * width];
      for (int x = 0; x < width; ++x) {
        for (int i = 0; i < 4; ++i) target[x][i] += share.weight * row[static_cast<std::size_t>(x)][i];
      }
    }
  }
  // The weight of a whole target pixel.
  const double area = static_cast<double>(picture.width) * picture.height;
  Picture out;
  out.width = width;
  out.height = height;
  out.rgba.reserve(sums.size() * 4);
  for (const auto& sum : sums) {
    // No alpha means no colour to recover, and dividing by it would fail.
    if (sum[0] <= 0) {
      out.rgba.insert(out.rgba.end(), {0, 0, 0, 0});
      continue;
    }
    // Colour is divided by the alpha sum, alpha by the area. An opaque white pixel and a
    // transparent one merged into one give sums of 255 and an area of 2: still white, with alpha
    // 128.
    out.rgba.insert(out.rgba.end(), {Round8(ToSrgb(sum[1] / sum[0])), Round8(ToSrgb(sum[2] / sum[0])),
                                     Round8(ToSrgb(sum[3] / sum[0])), Round8(sum[0] / area)});
  }
  return out;
}

std::pair<int, int> FitWithin(int width, int height, int side) {
  if (width <= side && height <= side) return {width, height};
  const auto fitted = [side](long long shorter, long long longer) {
    // Adding half the divisor rounds to nearest: 64 x 27 within 40 gives (2160 + 64) / 128 = 17. A
    // 1000 x 1 shape would give 0, hence the minimum of 1.
    return static_cast<int>(std::max(1LL, (shorter * side * 2 + longer) / (2 * longer)));
  };
  if (width >= height) return {side, fitted(height, width)};
  return {fitted(width, height), side};
}

}  // namespace tesserak::imageio
