/*
 * Reads icon files in two stages. ReadIcoDirectory walks the directory and has Describe look at
 * each image's own header, noting size, depth and any problem in the entry, so that one bad image
 * does not spoil the rest. DecodeIcoEntry and ReadIcoPalette then take the same file bytes with
 * such an entry and rely on the checks made for it. Images stored as PNG go to the PNG reader;
 * bitmaps are decoded here, to four bytes a pixel with the top row first.
 */
#include "imageio/ico_reader.h"

#include <algorithm>
#include <cstring>

#include "imageio/png_reader.h"

namespace tesserak::imageio {
namespace {

constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint64_t kMinBitmapHeaderSize = 40;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Low byte first. Neither this nor Read32 checks bounds: the range must have been tested with
// Holds before.
std::uint16_t Read16(Bytes file, std::uint64_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}
std::uint32_t Read32(Bytes file, std::uint64_t at) {
  return static_cast<std::uint32_t>(Read16(file, at)) | (static_cast<std::uint32_t>(Read16(file, at + 2)) << 16);
}
// Subtracts instead of adding at and size, so that a huge size cannot wrap round and pass. The
// first test keeps the subtraction from going below zero.
bool Holds(Bytes file, std::uint64_t at, std::uint64_t size) { return at <= file.size() && size <= file.size() - at; }

// Rows are padded to 4 bytes: 33 pixels at 1 bit need 5 bytes and are stored in 8.
std::uint64_t Stride(std::uint64_t width, int bits) { return (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4; }

Failure Problem(Failure::Kind kind, const IcoEntry& entry, const std::string& what) {
  const std::string image = "image " + std::to_string(entry.index);
  return {kind, kind == Failure::Kind::kDamaged ? "is damaged: " + image + " " + what : "holds " + image + " " + what};
}

// The bytes a PNG-compressed image may use: its byte count, cut at the end
// of the file (a count of 0 means up to the end).
Bytes PngBytes(Bytes file, const IcoEntry& entry) {
  // Needs an offset inside the file, which Describe has established for an entry marked png; past
  // the end the subtraction would wrap.
  const std::uint64_t left = file.size() - entry.offset;
  const std::uint64_t size = entry.size == 0 ? left : std::min<std::uint64_t>(entry.size, left);
  return file.subspan(entry.offset, static_cast<std::size_t>(size));
}

// Takes size and depth from the image itself, not from the directory. Problems that leave them
// unknown return early; an unsupported depth or compression is noted after they are set, so such
// an entry still has its dimensions.
void Describe(Bytes file, IcoEntry& entry) {
  using Kind = Failure::Kind;
  if (Holds(file, entry.offset, sizeof kPngSignature) &&
      std::memcmp(file.data() + entry.offset, kPngSignature, sizeof kPngSignature) == 0) {
    entry.png = true;
    const auto header = ReadPngHeader(PngBytes(file, entry));
    if (std::holds_alternative<Failure>(header)) {
      entry.problem = Problem(Kind::kDamaged, entry, "is a PNG image without a header");
      return;
    }
    const auto& png = std::get<PngHeader>(header);
    entry.width = png.width;
    entry.height = png.height;
    entry.bitsPerPixel = png.bitsPerPixel();
    return;
  }
  // Makes sure of the 40 bytes once for all fixed fields: those read below end at byte 20, the one
  // PaletteEntries reads at byte 36.
  if (!Holds(file, entry.offset, kMinBitmapHeaderSize)) {
    entry.problem = Problem(Kind::kDamaged, entry, "lies outside the file");
    return;
  }
  const std::uint32_t headerSize = Read32(file, entry.offset);
  const auto width = static_cast<std::int32_t>(Read32(file, entry.offset + 4));
  const auto doubleHeight = static_cast<std::int32_t>(Read32(file, entry.offset + 8));
  const int bits = Read16(file, entry.offset + 14);
  const std::uint32_t compression = Read32(file, entry.offset + 16);
  if (headerSize < kMinBitmapHeaderSize || !Holds(file, entry.offset, headerSize)) {
    entry.problem = Problem(Kind::kDamaged, entry, "has no bitmap header");
    return;
  }
  // The stored height counts pixels and mask together, so 1 would halve to 0. Negative values fail
  // here too, among them the height of a bitmap stored top row first.
  if (width <= 0 || doubleHeight < 2) {
    entry.problem = Problem(Kind::kDamaged, entry, "has no size");
    return;
  }
  entry.width = width;
  entry.height = doubleHeight / 2;  // the pixels and the AND mask
  entry.bitsPerPixel = bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    entry.problem = Problem(Kind::kUnsupported, entry, "at " + std::to_string(bits) +
                                                           " bits per pixel (1, 4, 8, 24 and 32 are read)");
  } else if (compression != 0) {
    entry.problem = Problem(Kind::kUnsupported, entry, "with bitmap compression " + std::to_string(compression) +
                                                           " (only uncompressed bitmaps are read)");
  }
}

// How many palette entries a described bitmap has (0 above 8 bits per
// pixel); none when it claims more than its pixels can index.
std::optional<std::uint64_t> PaletteEntries(Bytes file, const IcoEntry& entry) {
  const int bits = entry.bitsPerPixel;
  if (bits > 8) return 0;
  const std::uint32_t coloursUsed = Read32(file, entry.offset + 32);
  // A count of 0 means the full palette, such as 16 entries at 4 bits. Refusing more than that
  // also keeps the palette within 1024 bytes.
  const std::uint64_t entries = coloursUsed == 0 ? std::uint64_t{1} << bits : coloursUsed;
  if (entries > (std::uint64_t{1} << bits)) return std::nullopt;
  return entries;
}

Result<Picture> DecodeBitmap(Bytes file, const IcoEntry& entry) {
  using Kind = Failure::Kind;
  const std::uint64_t width = static_cast<std::uint64_t>(entry.width);
  const std::uint64_t height = static_cast<std::uint64_t>(entry.height);
  const int bits = entry.bitsPerPixel;
  const std::uint64_t headerSize = Read32(file, entry.offset);
  const auto entries = PaletteEntries(file, entry);
  if (!entries) return Problem(Kind::kDamaged, entry, "has more palette entries than its bit depth can use");
  const std::uint64_t paletteEntries = *entries;
  const std::uint64_t paletteOffset = entry.offset + headerSize;
  const std::uint64_t pixelOffset = paletteOffset + 4 * paletteEntries;
  const std::uint64_t stride = Stride(width, bits);
  const std::uint64_t maskStride = Stride(width, 1);
  const std::uint64_t maskOffset = pixelOffset + stride * height;
  // The products cannot wrap: Describe leaves width under 2^31 and height under 2^30, so the pixel
  // rows come to less than 2^63 bytes. Tested before the picture is allocated, so that a claimed
  // size must be backed by bytes in the file.
  if (!Holds(file, pixelOffset, stride * height)) {
    return Problem(Kind::kDamaged, entry, "ends before its last pixel row");
  }
  // Not an error yet: a 32-bit image that uses its alpha does without the mask.
  const bool hasMask = Holds(file, maskOffset, maskStride * height);

  Picture picture;
  picture.width = entry.width;
  picture.height = entry.height;
  picture.rgba.assign(width * height * 4, 0);
  bool alphaUsed = false;
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* pixels = file.data() + pixelOffset + stride * row;
    std::uint8_t* out = picture.rgba.data() + (height - 1 - row) * width * 4;  // rows are stored bottom first
    for (std::uint64_t x = 0; x < width; ++x, out += 4) {
      const std::uint8_t* bgr = nullptr;
      std::uint8_t alpha = 255;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        // The leftmost pixel sits in the top bits: at 4 bits x = 5 is in byte 2 with shift 0, at 1
        // bit x = 10 is in byte 1 with shift 5.
        const unsigned shift = static_cast<unsigned>(8 - bits * (1 + static_cast<int>(x % perByte)));
        const unsigned index = (pixels[x / perByte] >> shift) & ((1u << bits) - 1);
        // An index past the palette shows black.
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        bgr = index < paletteEntries ? file.data() + paletteOffset + 4 * index : kBlack;
      } else {
        bgr = pixels + x * (bits / 8);
        if (bits == 32) {
          alpha = bgr[3];
          // Alpha of 0 in every pixel counts as alpha not filled in, and the mask decides instead.
          alphaUsed = alphaUsed || alpha != 0;
        }
      }
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      out[3] = alpha;
    }
  }
  if (bits == 32 && alphaUsed) return picture;
  if (!hasMask) return Problem(Kind::kDamaged, entry, "ends before its AND mask");
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* mask = file.data() + maskOffset + maskStride * row;
    std::uint8_t* out = picture.rgba.data() + (height - 1 - row) * width * 4;
    for (std::uint64_t x = 0; x < width; ++x) {
      // A set mask bit means transparent. This replaces the alpha written above and leaves the
      // colour.
      out[4 * x + 3] = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }
  return picture;
}

}  // namespace

// Looks only at the opening bytes, so a recognised file can still fail to decode. An icon header
// that counts no images is unknown.
Format Identify(Bytes file) {
  if (file.size() >= sizeof kPngSignature && std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return Format::kPng;
  }
  if (Holds(file, 0, kHeaderSize) && Read16(file, 0) == 0 && Read16(file, 2) == 1 && Read16(file, 4) > 0) {
    return Format::kIco;
  }
  return Format::kUnknown;
}

Result<std::vector<IcoEntry>> ReadIcoDirectory(Bytes file) {
  if (!Holds(file, 0, kHeaderSize)) return Failure{Failure::Kind::kDamaged, "is damaged: no icon file header"};
  const std::uint16_t count = Read16(file, 4);
  if (!Holds(file, kHeaderSize, kEntrySize * count)) {
    return Failure{Failure::Kind::kDamaged, "is damaged: the file ends inside its image directory"};
  }
  std::vector<IcoEntry> entries(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    IcoEntry& entry = entries[i];
    const std::uint64_t at = kHeaderSize + kEntrySize * i;
    entry.index = i + 1;
    entry.size = Read32(file, at + 8);
    entry.offset = Read32(file, at + 12);
    Describe(file, entry);
  }
  return entries;
}

// The size limit is tested before either decoder runs, so an oversized image costs no pixel
// memory. A side equal to maxSide passes.
Result<Picture> DecodeIcoEntry(Bytes file, const IcoEntry& entry, int maxSide) {
  if (entry.problem) return *entry.problem;
  if (entry.width > maxSide || entry.height > maxSide) {
    return Failure{Failure::Kind::kTooLarge, "holds image " + std::to_string(entry.index) + " of " +
                                                 std::to_string(entry.width) + " x " + std::to_string(entry.height) +
                                                 " pixels, more than the " + std::to_string(maxSide) + " x " +
                                                 std::to_string(maxSide) + " read"};
  }
  if (entry.png) {
    auto picture = DecodePng(PngBytes(file, entry), maxSide);
    if (auto* failure = std::get_if<Failure>(&picture)) {
      // Puts the image number after the opening words, whose 12 characters substr drops: "is
      // damaged: x" becomes "is damaged: image 2: x". Other reasons pass unchanged.
      failure->reason = failure->reason.starts_with("is damaged: ")
                            ? "is damaged: image " + std::to_string(entry.index) + ": " + failure->reason.substr(12)
                            : failure->reason;
    }
    return picture;
  }
  return DecodeBitmap(file, entry);
}

std::vector<Rgb8> ReadIcoPalette(Bytes file, const IcoEntry& entry) {
  if (entry.problem) return {};
  if (entry.png) return ReadPngPalette(PngBytes(file, entry));
  const auto entries = PaletteEntries(file, entry);
  const std::uint64_t at = entry.offset + std::uint64_t{Read32(file, entry.offset)};
  // A palette cut off by the end of the file gives an empty result, not a partial one. Above 8
  // bits the entry count is 0, so the result is empty as well.
  if (!entries || !Holds(file, at, 4 * *entries)) return {};
  std::vector<Rgb8> palette;
  for (std::uint64_t i = 0; i < *entries; ++i) {
    const std::uint8_t* bgr = file.data() + at + 4 * i;
    palette.push_back({bgr[2], bgr[1], bgr[0]});
  }
  return palette;
}

}  // namespace tesserak::imageio
