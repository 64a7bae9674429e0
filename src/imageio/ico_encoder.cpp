/*
 * Turns a list of images into the bytes of one icon file, built in memory. EncodeIco first runs
 * each image through the Store overload for its type, which yields the finished bytes and the
 * facts its directory entry needs. ByteOrder then decides where those bytes go, offsets are added
 * up in that order, and the entries are written in the caller's order. The bytes follow in exactly
 * the order the offsets were counted in, so the two loops over the placed images must stay in
 * step.
 */
#include "imageio/ico_encoder.h"

#include "imageio/png_writer.h"

namespace tesserak::imageio {
namespace {

constexpr std::uint32_t kHeaderSize = 6;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr std::uint8_t kOpaqueAlpha = 128;

// Low byte first, as icon files store their numbers; bits of value above the lowest 16 are
// dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// Bytes in one row, rounded up to whole 32-bit words: 17 pixels at 4 bits are 68 bits, (68 + 31) /
// 32 = 3 words, so 12 bytes.
std::size_t Stride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

// One image as stored, and what its directory entry says of it.
struct Stored {
  int width = 0, height = 0;
  std::uint8_t colours = 0;  // 0: more than 255
  int bits = 0;
  bool png = false;
  std::vector<std::uint8_t> bytes;
};

// The height field counts the mask as a second picture below the pixels. A 16 x 16 image at 4 bits
// gives height 32 and (8 + 4) * 16 = 192 bytes of pixels and mask.
void PutBitmapHeader(std::vector<std::uint8_t>& out, int width, int height, int bits) {
  const auto pixelBytes = static_cast<std::uint32_t>((Stride(width, bits) + Stride(width, 1)) * height);
  Put32(out, kBitmapHeaderSize);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height * 2));  // the pixels and the mask
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // no compression
  Put32(out, pixelBytes);
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, colours used and important
}

// The AND mask, rows bottom first.
template <typename Transparent>
void PutMask(std::vector<std::uint8_t>& out, int width, int height, const Transparent& transparent) {
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(Stride(width, 1), 0);
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
      if (transparent(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

Stored Store(const Ico4Image& image) {
  Stored stored{image.width, image.height, 16, 4, false, {}};
  std::vector<std::uint8_t>& out = stored.bytes;
  PutBitmapHeader(out, image.width, image.height, 4);
  // Palette entries are stored blue first, with a fourth byte of 0, so the 16 of them take 64
  // bytes.
  for (const Rgb8& colour : image.palette) out.insert(out.end(), {colour.blue, colour.green, colour.red, 0});
  const auto pixel = [&](int x, int y) { return static_cast<std::size_t>(y) * image.width + x; };
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(Stride(image.width, 4), 0);
    for (int x = 0; x < image.width; ++x) {
      // The mask to 4 bits keeps a larger index from spilling into the neighbouring pixel of the
      // same byte.
      const unsigned index = image.transparent[pixel(x, y)] ? 0 : image.index[pixel(x, y)] & 0x0F;
      // Even pixels take the high half of a byte: indices 3 and 10 side by side become 0x3A.
      row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  PutMask(out, image.width, image.height, [&](int x, int y) { return image.transparent[pixel(x, y)]; });
  return stored;
}

std::optional<Stored> Store(const Ico32Image& image) {
  const Picture& picture = image.picture;
  Stored stored{picture.width, picture.height, 0, 32, image.png, {}};
  if (image.png) {
    // The PNG file brings its own header and alpha, so neither a bitmap header nor a mask is
    // written around it.
    auto png =
        imageio::EncodePng(imageio::RgbImage{picture.width, picture.height, 4, picture.rgba}, imageio::RowFilter::kUp);
    if (!png) return std::nullopt;
    stored.bytes = std::move(*png);
    return stored;
  }
  std::vector<std::uint8_t>& out = stored.bytes;
  PutBitmapHeader(out, picture.width, picture.height, 32);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  PutMask(out, picture.width, picture.height, [&](int x, int y) { return picture.at(x, y)[3] < kOpaqueAlpha; });
  return stored;
}

// Where each image's bytes go (EncodeIco): the first image's, the PNG
// files', then the other bitmaps'; the PNG files' first of all when the first
// image is the bitmap gdk-pixbuf takes.
std::vector<const Stored*> ByteOrder(const std::vector<Stored>& stored) {
  // Pixels times bits: 32 x 32 at 32 bits weighs 32768 and beats 48 x 48 at 4 bits, which weighs
  // 9216. On a tie the earlier image stays the largest.
  const auto weight = [](const Stored& image) { return static_cast<long long>(image.width) * image.height * image.bits; };
  const Stored* largest = nullptr;
  for (const Stored& image : stored) {
    if (!image.png && (!largest || weight(image) > weight(*largest))) largest = &image;
  }
  std::vector<const Stored*> placed;
  for (const Stored& image : stored) {
    if (image.png) placed.push_back(&image);
  }
  if (!stored.empty() && !stored.front().png) {
    // At this point placed holds just the PNG files, so its end means after them and its beginning
    // means before them. The pointers lead into stored, which must not grow or move while they are
    // in use.
    placed.insert(largest == &stored.front() ? placed.end() : placed.begin(), &stored.front());
  }
  for (std::size_t i = 1; i < stored.size(); ++i) {
    if (!stored[i].png) placed.push_back(&stored[i]);
  }
  return placed;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeIco(std::span<const IcoImage> images) {
  std::vector<Stored> stored;
  for (const IcoImage& image : images) {
    if (const auto* classic = std::get_if<Ico4Image>(&image)) {
      stored.push_back(Store(*classic));
    } else if (auto full = Store(std::get<Ico32Image>(image))) {
      stored.push_back(std::move(*full));
    } else {
      // One image that cannot be encoded gives up the whole file, rather than leaving a gap in the
      // directory.
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, static_cast<unsigned>(stored.size()));
  const std::vector<const Stored*> placed = ByteOrder(stored);
  std::vector<std::uint32_t> offsets(stored.size());
  // The first byte after the directory: with three images, 6 + 3 * 16 = 54.
  auto offset = static_cast<std::uint32_t>(kHeaderSize + kEntrySize * stored.size());
  for (const Stored* image : placed) {
    // The pointer's distance from the start of stored is the image's directory position, which
    // links placing order back to entry order.
    offsets[static_cast<std::size_t>(image - stored.data())] = offset;
    offset += static_cast<std::uint32_t>(image->bytes.size());
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const Stored& image = stored[i];
    out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));  // 256 is stored as 0
    out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
    out.push_back(image.colours);
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, static_cast<unsigned>(image.bits));
    Put32(out, static_cast<std::uint32_t>(image.bytes.size()));
    Put32(out, offsets[i]);
  }
  for (const Stored* image : placed) out.insert(out.end(), image->bytes.begin(), image->bytes.end());
  return out;
}

std::vector<std::uint8_t> EncodeIco4(const Ico4Image& image) {
  const IcoImage images[] = {image};
  return *EncodeIco(images);  // no PNG, so nothing can fail
}

}  // namespace tesserak::imageio
