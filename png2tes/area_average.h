// A picture reduced to its cells by area averaging in linear light, each
// pixel weighted by its alpha (premultiplied), as its rows are decoded: one
// row of sums is held, never the picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageio/picture.h"

namespace tesserak::png2tes {

class AreaAverager : public imageio::RowSink {
 public:
  // A fromWidth x fromHeight picture to width x height, neither larger.
  AreaAverager(int fromWidth, int fromHeight, int width, int height);
  ~AreaAverager() override;
  AreaAverager(const AreaAverager&) = delete;
  AreaAverager& operator=(const AreaAverager&) = delete;

  // Row y of the picture, fromWidth pixels of RGBA; every row once, top first.
  void row(int y, const std::uint8_t* rgba) override;
  imageio::Picture result() const;

 private:
  struct Tables;  // where each source pixel lands
  int fromWidth_, fromHeight_, width_, height_;
  std::unique_ptr<Tables> tables_;
  std::vector<std::array<double, 4>> sums_;  // per target pixel: alpha, and linear RGB times alpha
  std::vector<std::array<double, 4>> row_;   // the same for one source row
};

// The whole picture reduced so.
imageio::Picture Resample(const imageio::Picture& picture, int width, int height);

}  // namespace tesserak::png2tes
