#include "imageio/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tesserak::imageio {
namespace {

const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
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
  out.start.push_back(out.shares.size());
  return out;
}

// The same shares by target pixel: the source pixels of target t, from the
// left, are shares[start[t]] up to shares[start[t + 1]], each Share naming
// the source pixel.
Shares ByTarget(const Shares& bySource, int to) {
  Shares out;
  out.start.assign(static_cast<std::size_t>(to) + 1, 0);
  for (const Share& share : bySource.shares) ++out.start[static_cast<std::size_t>(share.target) + 1];
  for (std::size_t t = 1; t < out.start.size(); ++t) out.start[t] += out.start[t - 1];
  out.shares.resize(bySource.shares.size());
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  for (std::size_t s = 0; s + 1 < bySource.start.size(); ++s) {
    for (std::size_t k = bySource.start[s]; k < bySource.start[s + 1]; ++k) {
      const Share& share = bySource.shares[k];
      out.shares[next[static_cast<std::size_t>(share.target)]++] = {static_cast<int>(s), share.weight};
    }
  }
  return out;
}

// One target pixel's sums over the source pixels of a row, from the left:
// the additions of a loop over the whole row in its order, so the same sums.
// Neighbours are often alike: a pixel's value is worked out once for a run
// of them.
struct Chain {
  const Share* at;
  const Share* end;
  std::uint32_t last = 0;                          // no pixel taken has alpha 0
  double alpha = 0, red = 0, green = 0, blue = 0;  // of pixel last: linear light times alpha
  double sumAlpha = 0, sumRed = 0, sumGreen = 0, sumBlue = 0;

  void step(const std::uint8_t* rgba, const std::array<double, 256>& linear) {
    const Share& share = *at++;
    const std::uint8_t* p = rgba + 4 * static_cast<std::size_t>(share.target);
    if (p[3] == 0) return;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, p, sizeof pixel);
    if (pixel != last) {
      alpha = p[3];  // whole numbers, so that the alpha sums are exact
      red = alpha * linear[p[0]];
      green = alpha * linear[p[1]];
      blue = alpha * linear[p[2]];
      last = pixel;
    }
    sumAlpha += share.weight * alpha;
    sumRed += share.weight * red;
    sumGreen += share.weight * green;
    sumBlue += share.weight * blue;
  }
  std::array<double, 4> sums() const { return {sumAlpha, sumRed, sumGreen, sumBlue}; }
};

std::uint8_t Round8(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

double ToLinear(std::uint8_t value) { return LinearTable()[value]; }

double ToSrgb(double linear) {
  const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return 255 * c;
}

struct AreaAverager::Tables {
  Shares columns, rows;  // columns by target, rows by source
};

AreaAverager::AreaAverager(int fromWidth, int fromHeight, int width, int height)
    : fromWidth_(fromWidth),
      fromHeight_(fromHeight),
      width_(width),
      height_(height),
      tables_(std::make_unique<Tables>(Tables{ByTarget(SharesOf(fromWidth, width), width), SharesOf(fromHeight, height)})),
      sums_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), {0, 0, 0, 0}),
      row_(static_cast<std::size_t>(width)) {}

AreaAverager::~AreaAverager() = default;

void AreaAverager::row(int y, const std::uint8_t* rgba) {
  const std::array<double, 256>& linear = LinearTable();
  const Shares& columns = tables_->columns;
  const auto chain = [&](std::size_t t) {
    return Chain{columns.shares.data() + columns.start[t], columns.shares.data() + columns.start[t + 1]};
  };
  // Two target pixels at a time: each addition waits for the one before in
  // its own chain only.
  std::size_t t = 0;
  for (; t + 1 < row_.size(); t += 2) {
    Chain first = chain(t), second = chain(t + 1);
    while (first.at != first.end && second.at != second.end) {
      first.step(rgba, linear);
      second.step(rgba, linear);
    }
    while (first.at != first.end) first.step(rgba, linear);
    while (second.at != second.end) second.step(rgba, linear);
    row_[t] = first.sums();
    row_[t + 1] = second.sums();
  }
  if (t < row_.size()) {
    Chain last = chain(t);
    while (last.at != last.end) last.step(rgba, linear);
    row_[t] = last.sums();
  }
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

Picture AreaAverager::result() const {
  // The weight of a whole target pixel.
  const double area = static_cast<double>(fromWidth_) * fromHeight_;
  Picture out;
  out.width = width_;
  out.height = height_;
  out.rgba.reserve(sums_.size() * 4);
  for (const auto& sum : sums_) {
    if (sum[0] <= 0) {
      out.rgba.insert(out.rgba.end(), {0, 0, 0, 0});
      continue;
    }
    out.rgba.insert(out.rgba.end(), {Round8(ToSrgb(sum[1] / sum[0])), Round8(ToSrgb(sum[2] / sum[0])),
                                     Round8(ToSrgb(sum[3] / sum[0])), Round8(sum[0] / area)});
  }
  return out;
}

Picture Resample(const Picture& picture, int width, int height) {
  AreaAverager averager(picture.width, picture.height, width, height);
  for (int y = 0; y < picture.height; ++y) averager.row(y, picture.at(0, y));
  return averager.result();
}

std::pair<int, int> FitWithin(int width, int height, int side) {
  if (width <= side && height <= side) return {width, height};
  const auto fitted = [side](long long shorter, long long longer) {
    return static_cast<int>(std::max(1LL, (shorter * side * 2 + longer) / (2 * longer)));
  };
  if (width >= height) return {side, fitted(height, width)};
  return {fitted(width, height), side};
}

}  // namespace tesserak::imageio
