#include "iconfile/icon_codec.h"


namespace tesserak::iconfile {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kEndOfText = 26;  // Ctrl-Z, where a text file ends
constexpr std::size_t kMaxLineLength = 255;
constexpr std::uint32_t kBackOffsetRange = 5;
constexpr std::uint32_t kCellOffsetRange = 10;

// Reads the bytes of an icon file front to back, as the text lines and
// counted data bytes the format is made of.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The first line: up to the first CR or Ctrl-Z, at most 255 bytes.
  // Sets endOfText when the line ended at the file's end or at Ctrl-Z.
  std::string_view firstLine(bool& endOfText) {
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && pos_ - start < kMaxLineLength && bytes_[pos_] != kCr &&
           bytes_[pos_] != kEndOfText) {
      ++pos_;
    }
    endOfText = pos_ >= bytes_.size() || bytes_[pos_] == kEndOfText;
    return {reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start};
  }

  // Moves past the next CR and one LF directly after it. Stray bytes before
  // the CR are skipped. False when the text ends (file end or Ctrl-Z) first.
  bool skipLine() {
    while (pos_ < bytes_.size() && bytes_[pos_] != kCr) {
      if (bytes_[pos_] == kEndOfText) {
        pos_ = bytes_.size();
        return false;
      }
      ++pos_;
    }
    if (pos_ >= bytes_.size()) return false;
    ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == kLf) ++pos_;
    return true;
  }

  // One data byte, taken as it is (10 and 13 included).
  bool dataByte(std::uint8_t& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

bool IsColour(int value) { return value >= 0 && value <= 15; }

}  // namespace

std::vector<std::uint8_t> Serialize(std::int16_t backColour, const IconCells& cells) {
  std::vector<std::uint8_t> out;
  out.reserve(kFileSize);
  OffsetGenerator offsets;
  offsets.reset();
  out.insert(out.end(), kSignatureV2.begin(), kSignatureV2.end());
  out.push_back(kCr);
  out.push_back(kLf);
  out.push_back(static_cast<std::uint8_t>(backColour + static_cast<int>(offsets.draw(kBackOffsetRange))));
  for (const auto& column : cells) {
    for (const std::int16_t cell : column) {
      out.push_back(static_cast<std::uint8_t>(cell + static_cast<int>(offsets.draw(kCellOffsetRange))));
    }
    out.push_back(kCr);
    out.push_back(kLf);
  }
  return out;
}

ParseResult Parse(std::span<const std::uint8_t> bytes) {
  ParseResult result;
  Reader reader(bytes);
  OffsetGenerator offsets;
  offsets.reset();

  bool endOfText = false;
  const std::string_view signature = reader.firstLine(endOfText);
  int lastIndex = 0;
  if (signature == kSignatureV2) {
    result.image.version = 2;
    lastIndex = kIconSide - 1;
  } else if (signature == kSignatureV1) {
    result.image.version = 1;
    lastIndex = kIconSide / 2 - 1;
  } else {
    result.error = ParseError::kBadSignature;
    return result;
  }
  if (endOfText || !reader.skipLine()) {
    result.error = ParseError::kTruncated;
    return result;
  }

  std::uint8_t stored = 0;
  if (!reader.dataByte(stored)) {
    result.error = ParseError::kTruncated;
    return result;
  }
  const int back = static_cast<int>(stored) - static_cast<int>(offsets.draw(kBackOffsetRange));
  if (!IsColour(back)) {
    result.error = ParseError::kValueOutOfRange;
    return result;
  }
  result.image.backColour = static_cast<std::int16_t>(back);
  for (auto& column : result.image.cells) column.fill(result.image.backColour);

  for (int x = 0; x <= lastIndex; ++x) {
    for (int y = 0; y <= lastIndex; ++y) {
      if (!reader.dataByte(stored)) {
        result.error = ParseError::kTruncated;
        return result;
      }
      const int colour = static_cast<int>(stored) - static_cast<int>(offsets.draw(kCellOffsetRange));
      if (!IsColour(colour)) {
        result.error = ParseError::kValueOutOfRange;
        return result;
      }
      result.image.cells[x][y] = static_cast<std::int16_t>(colour);
    }
    // The line end after the last column may be missing: every cell is read.
    if (!reader.skipLine() && x < lastIndex) {
      result.error = ParseError::kTruncated;
      return result;
    }
  }
  return result;
}

std::string_view ParseProblemText(ParseError error) {
  switch (error) {
    case ParseError::kBadSignature:
      return "is not a Tesserak icon file (no icon file signature line)";
    case ParseError::kTruncated:
      return "is damaged: the file ends before its last cell";
    case ParseError::kValueOutOfRange:
      return "is damaged: it holds a colour outside 0-15";
    case ParseError::kNone:
      break;
  }
  return "is damaged";
}

}  // namespace tesserak::iconfile
