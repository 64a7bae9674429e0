// The icon file (".TES"): a signature line naming the version, then the back
// colour and the 40 x 40 cells, each byte raised by the offset generator.
// A pure codec: bytes in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tesserak::iconfile {

// The largest icon file the editor reads: a valid one is 1714 bytes plus any
// stray bytes its lines carry.
inline constexpr std::size_t kMaxIconFileSize = 1024 * 1024;

inline constexpr int kIconSide = 40;
inline constexpr std::size_t kFileSize = 1714;  // version 2 as written
inline constexpr std::string_view kSignatureV1 = "Qorvin's ICON FILE FORMAT VER 1";
inline constexpr std::string_view kSignatureV2 = "Qorvin's ICON FILE FORMAT VER 2";

// The linear congruential generator of the stored offsets; reset to the seed
// before every load and every save.
class OffsetGenerator {
 public:
  static constexpr std::uint32_t kSeed = 0x54455332;
  static constexpr std::uint32_t kMultiplier = 1664525;
  static constexpr std::uint32_t kIncrement = 1013904223;

  OffsetGenerator() = default;
  void reset() { state_ = kSeed; }
  // A draw from 0..n-1.
  std::uint32_t draw(std::uint32_t n) {
    state_ = state_ * kMultiplier + kIncrement;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
  }

 private:
  std::uint32_t state_ = kSeed;
};

// Cells indexed [column][row], colour numbers 0..15.
using IconCells = std::array<std::array<std::int16_t, kIconSide>, kIconSide>;

struct IconImage {
  int version = 2;            // 1 or 2
  std::int16_t backColour = 0;
  IconCells cells{};          // version 1: 20 x 20 read, the rest back colour
};

// The 1714 bytes of a version 2 file.
std::vector<std::uint8_t> Serialize(std::int16_t backColour, const IconCells& cells);

enum class ParseError {
  kNone,
  kBadSignature,      // the first line is neither signature
  kTruncated,         // the file ends before its last cell
  kValueOutOfRange,   // a decoded colour outside 0..15
};

struct ParseResult {
  ParseError error = ParseError::kNone;
  IconImage image;
  bool ok() const { return error == ParseError::kNone; }
};

ParseResult Parse(std::span<const std::uint8_t> bytes);

// What the tools print after an icon file's name to say why it does not parse.
std::string_view ParseProblemText(ParseError error);

}  // namespace tesserak::iconfile
