/*
 * Takes a picture from pixels to the colour numbers of an icon. AreaAverager adds up source rows,
 * and its result() holds the whole picture only once every row has gone through row(). The reduced
 * picture then goes to NearestColours or DitheredColours, which both match against one palette
 * built on first use and shared. DefaultBackColour has to read the resulting grid before
 * PlaceCells copies it, because the back colour it picks also fills the places where the grid
 * holds -1.
 */
#include "png2tes/cells.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "palette/palette.h"

namespace tesserak::png2tes {
namespace {

using palette::kColours;

// The same colours on two scales: srgb runs from 0 to 255 and is what NearestColour compares,
// linear runs from 0 to 1 and is what dithering subtracts to find its error. A value from one must
// not be set against the other.
struct Palette {
  std::array<std::array<double, 3>, kColours> srgb{};
  std::array<std::array<double, 3>, kColours> linear{};
};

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

const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      // The curve is straight near black and a power above it: 10 / 255 is about 0.039 and takes
      // the straight part, 11 / 255 is about 0.043 and takes the power.
      t[static_cast<std::size_t>(v)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// Where a row of `from` pixels lands in `to` pixels: for each source pixel
// the target pixels it covers, and how much, counted exactly in units of
// which a source pixel has `to` and a target pixel `from`. Those of source
// pixel s are shares[start[s]] up to shares[start[s + 1]].
struct Share {
  int target;
  double weight;
};
struct Shares {
  std::vector<std::size_t> start;
  std::vector<Share> shares;
};
// Both rows are laid on a common length of from * to units, so no fractions arise. For 3 pixels
// into 2, the middle source pixel spans units 2 to 4 and the targets meet at 3, so it gives 1 to
// each; the outer ones give 2 to their own target, and each target gets 3 in all.
Shares SharesOf(int from, int to) {
  Shares out;
  out.start.reserve(static_cast<std::size_t>(from) + 1);
  for (std::int64_t s = 0; s < from; ++s) {
    out.start.push_back(out.shares.size());
    const std::int64_t begin = s * to, end = (s + 1) * to;
    for (std::int64_t t = begin / from; t < to && t * from < end; ++t) {
      const std::int64_t overlap = std::min(end, (t + 1) * from) - std::max(begin, t * from);
      if (overlap > 0) out.shares.push_back({static_cast<int>(t), static_cast<double>(overlap)});
    }
  }
  // This closing entry gives the last source pixel an end, since readers look at start[s + 1].
  out.start.push_back(out.shares.size());
  return out;
}

// The clamp keeps a result just outside 0 to 255 from wrapping round in the narrowing cast.
std::uint8_t Round8(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

double ToLinear(std::uint8_t value) { return LinearTable()[value]; }

// A negative input takes the straight branch, so pow never gets a negative base.
double ToSrgb(double linear) {
  const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return 255 * c;
}

int NearestColour(double red, double green, double blue) {
  const Palette& palette = EditorPalette();
  int best = 0;
  double bestDistance = 0;
  for (int c = 0; c < kColours; ++c) {
    const auto& p = palette.srgb[static_cast<std::size_t>(c)];
    const double distance = (red - p[0]) * (red - p[0]) + (green - p[1]) * (green - p[1]) + (blue - p[2]) * (blue - p[2]);
    if (c == 0 || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

struct AreaAverager::Tables {
  Shares columns, rows;
};

// Width must be at least 1: row() writes one target pixel back even when it has skipped the entire
// source row.
AreaAverager::AreaAverager(int fromWidth, int fromHeight, int width, int height)
    : fromWidth_(fromWidth),
      fromHeight_(fromHeight),
      width_(width),
      height_(height),
      tables_(std::make_unique<Tables>(Tables{SharesOf(fromWidth, width), SharesOf(fromHeight, height)})),
      sums_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), {0, 0, 0, 0}),
      row_(static_cast<std::size_t>(width)) {}

// Defined here because unique_ptr can delete Tables only where the type is complete.
AreaAverager::~AreaAverager() = default;

// Works in two passes: across, from source pixels into row_, then down, from row_ into the one or
// more target rows that this source row overlaps. Everything is added to sums_, so a row passed
// twice would count twice.
void AreaAverager::row(int y, const std::uint8_t* rgba) {
  const std::array<double, 256>& linear = LinearTable();
  const std::size_t* const start = tables_->columns.start.data();
  const Share* const shares = tables_->columns.shares.data();
  std::fill(row_.begin(), row_.end(), std::array<double, 4>{0, 0, 0, 0});
  // Neighbours are often alike: a pixel's value is worked out once for a
  // run of them, and the sum of one target pixel is kept at hand while its
  // source pixels come (the same operations in the same order, so the same
  // sums).
  std::uint32_t last = 0;  // no pixel taken has alpha 0
  double alpha = 0, red = 0, green = 0, blue = 0;  // of the last pixel, in linear light times alpha
  std::size_t current = 0;
  double sumAlpha = 0, sumRed = 0, sumGreen = 0, sumBlue = 0;  // of target pixel current
  for (int x = 0; x < fromWidth_; ++x) {
    const std::uint8_t* p = rgba + 4 * static_cast<std::size_t>(x);
    if (p[3] == 0) continue;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, p, sizeof pixel);
    if (pixel != last) {
      alpha = p[3];  // whole numbers, so that the alpha sums are exact
      red = alpha * linear[p[0]];
      green = alpha * linear[p[1]];
      blue = alpha * linear[p[2]];
      last = pixel;
    }
    const auto s = static_cast<std::size_t>(x);
    for (std::size_t k = start[s], end = start[s + 1]; k < end; ++k) {
      const Share& share = shares[k];
      // Targets come in rising order, so one that has been left does not come back, and the reload
      // picks up the zeros of the fill above.
      if (static_cast<std::size_t>(share.target) != current) {
        row_[current] = {sumAlpha, sumRed, sumGreen, sumBlue};
        current = static_cast<std::size_t>(share.target);
        sumAlpha = row_[current][0], sumRed = row_[current][1], sumGreen = row_[current][2], sumBlue = row_[current][3];
      }
      sumAlpha += share.weight * alpha;
      sumRed += share.weight * red;
      sumGreen += share.weight * green;
      sumBlue += share.weight * blue;
    }
  }
  // The loop stores a target only on moving to the next, so the last one is still in the local
  // sums.
  row_[current] = {sumAlpha, sumRed, sumGreen, sumBlue};
  const Shares& rows = tables_->rows;
  const auto s = static_cast<std::size_t>(y);
  for (std::size_t k = rows.start[s]; k < rows.start[s + 1]; ++k) {
    const Share& share = rows.shares[k];
    auto* target = &sums_[static_cast<std::size_t>(share.target) * static_cast<std::size_t>(width_)];
    for (int x = 0; x < width_; ++x) {
      for (int i = 0; i < 4; ++i) target[x][i] += share.weight * row_[static_cast<std::size_t>(x)][i];
    }
  }
}

// Colour is divided by the alpha sum, not the area, so clear pixels thin a cell out without
// darkening it. One opaque red pixel among four, reduced to one, gives red 255 and alpha 255 / 4,
// rounded to 64.
imageio::Picture AreaAverager::result() const {
  // The weight of a whole target pixel.
  const double area = static_cast<double>(fromWidth_) * fromHeight_;
  imageio::Picture out;
  out.width = width_;
  out.height = height_;
  out.rgba.reserve(sums_.size() * 4);
  for (const auto& sum : sums_) {
    // With no alpha there is no colour to recover, and the division below would be by zero.
    if (sum[0] <= 0) {
      out.rgba.insert(out.rgba.end(), {0, 0, 0, 0});
      continue;
    }
    out.rgba.insert(out.rgba.end(), {Round8(ToSrgb(sum[1] / sum[0])), Round8(ToSrgb(sum[2] / sum[0])),
                                     Round8(ToSrgb(sum[3] / sum[0])), Round8(sum[0] / area)});
  }
  return out;
}

imageio::Picture Resample(const imageio::Picture& picture, int width, int height) {
  AreaAverager averager(picture.width, picture.height, width, height);
  for (int y = 0; y < picture.height; ++y) averager.row(y, picture.at(0, y));
  return averager.result();
}

ColourGrid NearestColours(const imageio::Picture& picture) {
  ColourGrid grid{picture.width, picture.height, {}};
  grid.colour.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      // Of four pixels averaged into one, two opaque ones give alpha 127.5, rounded to 128, so a
      // half-covered cell still counts as opaque.
      grid.colour.push_back(p[3] >= kOpaqueAlpha ? NearestColour(p[0], p[1], p[2]) : -1);
    }
  }
  return grid;
}

ColourGrid DitheredColours(const imageio::Picture& picture) {
  const Palette& palette = EditorPalette();
  const int width = picture.width;
  ColourGrid grid{width, picture.height, std::vector<int>(static_cast<std::size_t>(width) * picture.height, -1)};
  // The error carried into this row and the next, one pixel of margin each side.
  std::vector<std::array<double, 3>> here(static_cast<std::size_t>(width) + 2), next(here.size());
  for (int y = 0; y < picture.height; ++y) {
    std::fill(next.begin(), next.end(), std::array<double, 3>{0, 0, 0});
    const bool leftToRight = y % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = leftToRight ? i : width - 1 - i;
      const std::uint8_t* p = picture.at(x, y);
      // A clear pixel passes no error on, and what its neighbours carried into it is dropped, so
      // colour does not leak across gaps.
      if (p[3] < kOpaqueAlpha) continue;
      // Shifted by the margin, so that the steps to either side stay inside the vectors at both
      // ends of a row.
      const auto cell = static_cast<std::size_t>(x + 1);
      std::array<double, 3> wanted{};
      // Clamping stops carried error from asking for light that no colour can give, which would
      // otherwise pile up from pixel to pixel.
      for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(ToLinear(p[c]) + here[cell][c], 0.0, 1.0);
      const int colour = NearestColour(ToSrgb(wanted[0]), ToSrgb(wanted[1]), ToSrgb(wanted[2]));
      grid.colour[static_cast<std::size_t>(y) * width + x] = colour;
      // The shares add up to 16 sixteenths: an error of 0.16 sends 0.07 ahead, then 0.03, 0.05 and
      // 0.01 to the row below. Using step mirrors the pattern when the row runs right to left.
      for (int c = 0; c < 3; ++c) {
        const double error = wanted[c] - palette.linear[static_cast<std::size_t>(colour)][c];
        here[cell + step][c] += error * 7 / 16;
        next[cell - step][c] += error * 3 / 16;
        next[cell][c] += error * 5 / 16;
        next[cell + step][c] += error * 1 / 16;
      }
    }
    // The old row's errors end up in next, where the fill at the top of the loop clears them.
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
  if (!used[kPreferred]) return kPreferred;
  for (int c = 0; c < kColours; ++c) {
    if (!used[static_cast<std::size_t>(c)]) return c;
  }
  return kPreferred;
}

iconfile::IconCells PlaceCells(const ColourGrid& grid, int backColour) {
  iconfile::IconCells cells{};
  for (auto& column : cells) column.fill(static_cast<std::int16_t>(backColour));
  for (int y = 0; y < std::min(grid.height, iconfile::kIconSide); ++y) {
    for (int x = 0; x < std::min(grid.width, iconfile::kIconSide); ++x) {
      // The grid is stored by rows and the cells by columns: in a grid 40 wide, x 3 and y 2 is
      // entry 83 and goes to cells[3][2].
      const int colour = grid.colour[static_cast<std::size_t>(y) * grid.width + x];
      if (colour >= 0) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int16_t>(colour);
    }
  }
  return cells;
}

}  // namespace tesserak::png2tes
