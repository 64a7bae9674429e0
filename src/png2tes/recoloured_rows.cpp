/*
 * Rows enter through row() and leave through the next sink, either untouched or with their colours
 * replaced and alpha kept; the constructor settles which, once for the whole picture. Recoloured
 * asks RecolourStandardPalette about a new colour and keeps the answer in a table shared by all
 * rows.
 */
#include "png2tes/recoloured_rows.h"

#include <cstring>
#include <utility>

#include "png2tes/cells.h"

namespace tesserak::png2tes {

RecolouredRows::RecolouredRows(imageio::RowSink& next, int width, std::vector<imageio::Rgb8> palette)
    : next_(next), palette_(std::move(palette)), row_(static_cast<std::size_t>(width) * 4) {
  imageio::Picture none;
  standard_ = RecolourStandardPalette(none, palette_);  // on no pixels: whether it applies
  // Black is the number 0, so keys left at zero would pass for stored colours.
  keys_.fill(kEmpty);
}

void RecolouredRows::row(int y, const std::uint8_t* rgba) {
  if (!standard_) return next_.row(y, rgba);
  // A pixel as one number, its red, green and blue the low 24 bits of its
  // bytes read in order; alpha stays.
  constexpr std::uint32_t kColourBits = 0x00FFFFFF;
  std::uint32_t last = kEmpty, lastRecoloured = 0;
  for (std::size_t at = 0; at < row_.size(); at += 4) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, rgba + at, sizeof pixel);
    const std::uint32_t colour = pixel & kColourBits;
    if (colour != last) {
      last = colour;
      lastRecoloured = Recoloured(colour);
    }
    pixel = (pixel & ~kColourBits) | lastRecoloured;
    std::memcpy(row_.data() + at, &pixel, sizeof pixel);
  }
  next_.row(y, row_.data());
}

std::uint32_t RecolouredRows::Recoloured(std::uint32_t colour) {
  // The product wraps at 32 bits: colour 1 starts at slot 39, colour 2 at slot 15.
  std::size_t slot = (colour * 2654435761u) >> 26;  // 6 bits: one of the 64
  for (; keys_[slot] != kEmpty; slot = (slot + 1) % kSlots) {
    if (keys_[slot] == colour) return values_[slot];
  }
  imageio::Picture one{1, 1, std::vector<std::uint8_t>(4)};
  std::memcpy(one.rgba.data(), &colour, sizeof colour);
  RecolourStandardPalette(one, palette_);
  std::uint32_t recoloured = 0;
  std::memcpy(&recoloured, one.rgba.data(), sizeof recoloured);
  recoloured &= 0x00FFFFFF;
  // Stopping at 48 of the 64 slots leaves empty ones, without which the search above would never
  // end for an absent colour. Colours met later are worked out again each time.
  if (kept_ < kMostKept) {
    keys_[slot] = colour;
    values_[slot] = recoloured;
    ++kept_;
  }
  return recoloured;
}

}  // namespace tesserak::png2tes
