// Pictures reduced by area averaging in linear light: png2tes's --fit and
// tes2ico's small sizes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imageio/picture.h"

namespace tesserak::imageio {

// An 8-bit sRGB value in linear light (0..1), and back (0..255, unrounded).
double ToLinear(std::uint8_t value);
double ToSrgb(double linear);

// A picture reduced to width x height by area averaging in linear light,
// each pixel weighted by its alpha (premultiplied), straight alpha out, its
// rows taken as they are decoded: it holds one row of sums, never the
// picture.
class AreaAverager : public RowSink {
 public:
  // A fromWidth x fromHeight picture to width x height, neither larger.
  AreaAverager(int fromWidth, int fromHeight, int width, int height);
  ~AreaAverager() override;
  AreaAverager(const AreaAverager&) = delete;
  AreaAverager& operator=(const AreaAverager&) = delete;

  // Row y of the picture, fromWidth pixels of RGBA; every row once, top first.
  void row(int y, const std::uint8_t* rgba) override;
  Picture result() const;

 private:
  struct Tables;  // where each source pixel lands
  int fromWidth_, fromHeight_, width_, height_;
  std::unique_ptr<Tables> tables_;
  std::vector<std::array<double, 4>> sums_;  // per target pixel: alpha, and linear RGB times alpha
  std::vector<std::array<double, 4>> row_;   // the same for one source row
};

// The whole picture reduced so.
Picture Resample(const Picture& picture, int width, int height);

// A width x height shape brought within side x side, keeping its proportion:
// the longer side becomes side, the other is rounded and at least 1.
std::pair<int, int> FitWithin(int width, int height, int side);

}  // namespace tesserak::imageio
