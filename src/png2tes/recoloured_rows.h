// Rows of a picture whose palette may be a standard Windows palette, passed
// on with that palette's colours named by index.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imageio/picture.h"

namespace tesserak::png2tes {

// Passes rows on, with the colours of a standard Windows palette named by
// index (RecolourStandardPalette) when the file's palette is one. A picture
// of it has few colours: each is looked up once, then found again in a small
// hash table.
class RecolouredRows : public imageio::RowSink {
 public:
  RecolouredRows(imageio::RowSink& next, int width, std::vector<imageio::Rgb8> palette);
  void row(int y, const std::uint8_t* rgba) override;

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no colour: colours have 24 bits
  static constexpr std::size_t kSlots = 64, kMostKept = 48;

  std::uint32_t Recoloured(std::uint32_t colour);

  imageio::RowSink& next_;
  std::vector<imageio::Rgb8> palette_;
  std::vector<std::uint8_t> row_;
  std::array<std::uint32_t, kSlots> keys_{}, values_{};
  std::size_t kept_ = 0;
  bool standard_ = false;
};

}  // namespace tesserak::png2tes
