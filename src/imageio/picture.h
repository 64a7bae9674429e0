// Pictures read from PNG and Windows icon files, and why a file gives none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tesserak::imageio {

using Bytes = std::span<const std::uint8_t>;

struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// 8-bit red, green, blue and alpha per pixel, rows top first, no padding.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};

// Where a decoder puts a picture's rows as they come: each width x 4 bytes
// of RGBA, rows top first, each once.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void row(int y, const std::uint8_t* rgba) = 0;
};

// Keeps every row: the whole picture, for a small one. It grows as rows
// come, so that a file that ends early costs only what it held.
class PictureCollector : public RowSink {
 public:
  PictureCollector(int width, int height) {
    picture_.width = width;
    picture_.height = height;
  }
  void row(int y, const std::uint8_t* rgba) override {
    const std::size_t size = static_cast<std::size_t>(picture_.width) * 4;
    picture_.rgba.resize(size * (static_cast<std::size_t>(y) + 1));
    std::copy(rgba, rgba + size, picture_.rgba.end() - static_cast<std::ptrdiff_t>(size));
  }
  // After every row has come.
  Picture& picture() { return picture_; }

 private:
  Picture picture_;
};

// The largest input file and the largest picture side read; larger ones are
// refused before any pixel is decoded.
inline constexpr std::size_t kMaxInputSize = 64 * 1024 * 1024;
inline constexpr int kMaxSide = 16384;

struct Failure {
  enum class Kind {
    kDamaged,      // not a readable file of its format, or cut short
    kUnsupported,  // a kind of image the reader does not take
    kTooLarge,     // wider or higher than the limit
  };
  Kind kind = Kind::kDamaged;
  std::string reason;  // completes "FILE ...": "is damaged: ...", "is ..."
};

template <typename T>
using Result = std::variant<T, Failure>;

enum class Format { kUnknown, kPng, kIco };

// What the first bytes say: the PNG signature, or a Windows icon file header
// (reserved 0, type 1, at least one image).
Format Identify(Bytes file);

}  // namespace tesserak::imageio
