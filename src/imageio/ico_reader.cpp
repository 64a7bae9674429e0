/*
 * Reads icon files in two stages: the directory first, then single images on request.
 * ReadIcoDirectory makes an IcoEntry per image and has Describe fill it from the image's own
 * header, noting a problem in the entry instead of failing the whole file. The decoding and
 * palette functions take such an entry and trust its fields, so it must come from the same file.
 * Bitmaps are decoded here, row by row into a RowSink, while PNG images are handed to the PNG
 * reader and their failures reworded to name the image.
 */
#include "imageio/ico_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imageio/png_reader.h"

namespace tesserak::imageio {
namespace {

constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint64_t kMinBitmapHeaderSize = 40;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Numbers are put together byte by byte, low byte first, so the result does not depend on the
// machine's byte order or on alignment.
std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t Read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(Read16(at)) | (static_cast<std::uint32_t>(Read16(at + 2)) << 16);
}
// Whether size bytes from at lie within the file. Subtracting after the first test, instead of
// adding at and size, keeps huge values from wrapping round: with 100 bytes, at 90 and size 20, 20
// > 10 gives false.
bool Holds(std::uint64_t fileSize, std::uint64_t at, std::uint64_t size) { return at <= fileSize && size <= fileSize - at; }

// Row length padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
// 32 bytes.
std::uint64_t Stride(std::uint64_t width, int bits) { return (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4; }

Failure Problem(Failure::Kind kind, const IcoEntry& entry, const std::string& what) {
  const std::string image = "image " + std::to_string(entry.index);
  // The wording continues a sentence that begins with the file's name, so damage and the other
  // kinds start with different verbs.
  return {kind, kind == Failure::Kind::kDamaged ? "is damaged: " + image + " " + what : "holds " + image + " " + what};
}

// Where a PNG-compressed image may lie: from its offset, its byte count cut
// at the end of the file (a count of 0 means up to the end).
std::uint64_t PngSize(std::uint64_t fileSize, const IcoEntry& entry) {
  // The offset must not lie past the end of the file, or the subtraction would wrap. Entries
  // marked as PNG meet this, as Describe found the whole signature at their offset.
  const std::uint64_t left = fileSize - entry.offset;
  return entry.size == 0 ? left : std::min<std::uint64_t>(entry.size, left);
}

// The fields of a bitmap header (BITMAPINFOHEADER) that the reader uses.
struct BitmapHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0, doubleHeight = 0;
  int bits = 0;
  std::uint32_t compression = 0, coloursUsed = 0;
};
std::optional<BitmapHeader> ReadBitmapHeader(Source& file, std::uint64_t at) {
  // Just the first 40 bytes are read, even when the header says it is longer. Its own size field
  // then tells where the palette or the pixels begin.
  std::array<std::uint8_t, kMinBitmapHeaderSize> bytes{};
  if (!Holds(file.size(), at, bytes.size()) || !file.read(at, bytes.data(), bytes.size())) return std::nullopt;
  BitmapHeader header;
  header.size = Read32(&bytes[0]);
  header.width = static_cast<std::int32_t>(Read32(&bytes[4]));
  header.doubleHeight = static_cast<std::int32_t>(Read32(&bytes[8]));
  header.bits = Read16(&bytes[14]);
  header.compression = Read32(&bytes[16]);
  header.coloursUsed = Read32(&bytes[32]);
  return header;
}

// Settles what an entry is from the bytes at its offset; the directory's own width, height and
// colour fields play no part. The first problem found ends the description or is the one kept, and
// Refusal later turns it into the answer to a request to decode.
void Describe(Source& file, IcoEntry& entry) {
  using Kind = Failure::Kind;
  std::uint8_t signature[sizeof kPngSignature];
  // The PNG signature is tried first, since nothing in the directory entry is used to tell the two
  // kinds apart. An image too close to the end for 8 bytes falls through to the bitmap branch and
  // is reported there.
  if (Holds(file.size(), entry.offset, sizeof signature) && file.read(entry.offset, signature, sizeof signature) &&
      std::memcmp(signature, kPngSignature, sizeof signature) == 0) {
    entry.png = true;
    const auto header = ReadPngHeader(file, entry.offset, PngSize(file.size(), entry));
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
  const auto header = ReadBitmapHeader(file, entry.offset);
  if (!header) {
    entry.problem = Problem(Kind::kDamaged, entry, "lies outside the file");
    return;
  }
  // Longer headers are accepted, as their first 40 bytes hold the same fields, but the stated
  // length must fit in the file because the palette position is counted from it.
  if (header->size < kMinBitmapHeaderSize || !Holds(file.size(), entry.offset, header->size)) {
    entry.problem = Problem(Kind::kDamaged, entry, "has no bitmap header");
    return;
  }
  // A double height of 1 would halve to no rows, and negative heights are turned down here too.
  // After this test both sides of the entry are at least 1.
  if (header->width <= 0 || header->doubleHeight < 2) {
    entry.problem = Problem(Kind::kDamaged, entry, "has no size");
    return;
  }
  const int bits = header->bits;
  // The size is stored before the format checks, so an image of an unsupported depth or
  // compression still reports its dimensions.
  entry.width = header->width;
  entry.height = header->doubleHeight / 2;  // the pixels and the AND mask
  entry.bitsPerPixel = bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    entry.problem = Problem(Kind::kUnsupported, entry, "at " + std::to_string(bits) +
                                                           " bits per pixel (1, 4, 8, 24 and 32 are read)");
  } else if (header->compression != 0) {
    entry.problem = Problem(Kind::kUnsupported, entry, "with bitmap compression " +
                                                           std::to_string(header->compression) +
                                                           " (only uncompressed bitmaps are read)");
  }
}

// How many palette entries a bitmap has (0 above 8 bits per pixel); none
// when it claims more than its pixels can index.
std::optional<std::uint64_t> PaletteEntries(const BitmapHeader& header, int bits) {
  // A count of 0 in the header stands for the full range: 4 bits give 16 entries. At 4 bits a
  // count of 10 is kept and 20 gives none, so a palette never exceeds 256 entries.
  if (bits > 8) return 0;
  const std::uint64_t entries = header.coloursUsed == 0 ? std::uint64_t{1} << bits : header.coloursUsed;
  if (entries > (std::uint64_t{1} << bits)) return std::nullopt;
  return entries;
}

// Where a bitmap's parts lie in the file.
struct BitmapLayout {
  std::uint64_t width = 0, height = 0;
  int bits = 0;
  std::uint64_t paletteEntries = 0, paletteOffset = 0;
  std::uint64_t pixelOffset = 0, stride = 0;
  std::uint64_t maskOffset = 0, maskStride = 0;
};

// Whether a 32-bit bitmap uses its alpha channel: any alpha not 0.
bool AlphaUsed(Source& file, const BitmapLayout& layout, std::vector<std::uint8_t>& pixels) {
  // Goes through the rows until the first alpha that is not 0, using pixels as a scratch row,
  // which must be one stride long. A failed read also answers false; DecodeBitmap then reads the
  // rows again itself and reports a read that fails there.
  for (std::uint64_t row = 0; row < layout.height; ++row) {
    if (!file.read(layout.pixelOffset + layout.stride * row, pixels.data(), pixels.size())) return false;
    for (std::uint64_t x = 0; x < layout.width; ++x) {
      if (pixels[4 * x + 3] != 0) return true;
    }
  }
  return false;
}

// One bitmap row as RGBA (alpha 255, or a 32-bit pixel's own).
void ConvertRow(const BitmapLayout& layout, const std::uint8_t* pixels, const std::uint8_t* palette,
                std::uint8_t* out) {
  for (std::uint64_t x = 0; x < layout.width; ++x, out += 4) {
    const std::uint8_t* bgr = nullptr;
    std::uint8_t alpha = 255;
    if (layout.bits <= 8) {
      // Pixels are packed from the high bits of each byte.
      const std::uint64_t bit = x * static_cast<std::uint64_t>(layout.bits);
      const unsigned shift = static_cast<unsigned>(8 - layout.bits - static_cast<int>(bit % 8));
      const unsigned index = (pixels[bit / 8] >> shift) & ((1u << layout.bits) - 1);
      // An index past the palette shows black.
      static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
      bgr = index < layout.paletteEntries ? palette + 4 * index : kBlack;
    } else {
      // 24 and 32 bits are 3 and 4 whole bytes per pixel, with blue first, and the fourth byte is
      // alpha.
      bgr = pixels + x * static_cast<std::uint64_t>(layout.bits / 8);
      if (layout.bits == 32) alpha = bgr[3];
    }
    // The swap from blue first to red first is the same for palette entries and direct pixels.
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
    out[3] = alpha;
  }
}

// Expects an entry that passed Refusal: a supported depth, no compression and sides from 1 to the
// limit. It works out where the parts lie, checks them against the file, chooses between alpha and
// mask, and then sends the rows top first. A read that fails midway returns a failure after
// earlier rows have already reached the sink.
std::optional<Failure> DecodeBitmap(Source& file, const IcoEntry& entry, RowSink& sink) {
  using Kind = Failure::Kind;
  const auto unreadable = Problem(Kind::kDamaged, entry, "cannot be read");
  const std::optional<BitmapHeader> read = ReadBitmapHeader(file, entry.offset);  // as Describe read it
  if (!read) return unreadable;
  const BitmapHeader& header = *read;
  BitmapLayout layout;
  layout.width = static_cast<std::uint64_t>(entry.width);
  layout.height = static_cast<std::uint64_t>(entry.height);
  layout.bits = entry.bitsPerPixel;
  const auto paletteEntries = PaletteEntries(header, layout.bits);
  if (!paletteEntries) return Problem(Kind::kDamaged, entry, "has more palette entries than its bit depth can use");
  layout.paletteEntries = *paletteEntries;
  // The parts follow one another without gaps. For a 16 x 16 image at 4 bits with a 40-byte header
  // at offset 22, the palette starts at 62, the pixels at 62 + 64 = 126 and the mask at 126 + 8 *
  // 16 = 254.
  layout.paletteOffset = entry.offset + header.size;
  layout.pixelOffset = layout.paletteOffset + 4 * layout.paletteEntries;
  layout.stride = Stride(layout.width, layout.bits);
  layout.maskStride = Stride(layout.width, 1);
  layout.maskOffset = layout.pixelOffset + layout.stride * layout.height;
  // Done before the row buffers are allocated, so their sizes are bounded by a file that really
  // holds the rows. The palette lies before the pixels and is covered by the same test.
  if (!Holds(file.size(), layout.pixelOffset, layout.stride * layout.height)) {
    return Problem(Kind::kDamaged, entry, "ends before its last pixel row");
  }
  // A missing mask is not yet a failure, because a 32-bit image with its own alpha does not need
  // one.
  const bool hasMask = Holds(file.size(), layout.maskOffset, layout.maskStride * layout.height);

  std::vector<std::uint8_t> palette(4 * layout.paletteEntries);
  std::vector<std::uint8_t> pixels(layout.stride), mask(layout.maskStride), out(layout.width * 4);
  if (!file.read(layout.paletteOffset, palette.data(), palette.size())) return unreadable;
  // The alpha scan reads rows once before the real pass, and is run for 32 bits alone. If every
  // alpha is 0, taking them as they are would make the whole picture invisible, so the mask
  // decides instead.
  const bool useMask = layout.bits != 32 || !AlphaUsed(file, layout, pixels);
  if (useMask && !hasMask) return Problem(Kind::kDamaged, entry, "ends before its AND mask");
  for (std::uint64_t y = 0; y < layout.height; ++y) {
    const std::uint64_t row = layout.height - 1 - y;  // rows are stored bottom first
    if (!file.read(layout.pixelOffset + layout.stride * row, pixels.data(), pixels.size())) return unreadable;
    ConvertRow(layout, pixels.data(), palette.data(), out.data());
    if (useMask) {
      if (!file.read(layout.maskOffset + layout.maskStride * row, mask.data(), mask.size())) return unreadable;
      // Overwrites the alpha that ConvertRow set. The leftmost pixel is the highest bit, so x = 10
      // looks at bit 5 of byte 1, and a set bit means transparent.
      for (std::uint64_t x = 0; x < layout.width; ++x) out[4 * x + 3] = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
    sink.row(static_cast<int>(y), out.data());
  }
  return std::nullopt;
}

// Why an image is not decoded before any of its pixels is read, if it is not.
std::optional<Failure> Refusal(const IcoEntry& entry, int maxSide) {
  // The problem comes first, since an entry that has one may have no meaningful size.
  if (entry.problem) return *entry.problem;
  if (entry.width > maxSide || entry.height > maxSide) {
    return Failure{Failure::Kind::kTooLarge, "holds image " + std::to_string(entry.index) + " of " +
                                                 std::to_string(entry.width) + " x " + std::to_string(entry.height) +
                                                 " pixels, more than the " + std::to_string(maxSide) + " x " +
                                                 std::to_string(maxSide) + " read"};
  }
  return std::nullopt;
}

}  // namespace

Format Identify(Bytes file) {
  if (file.size() >= sizeof kPngSignature && std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return Format::kPng;
  }
  // An icon has no distinct signature, so its three header fields together must match; a count of
  // 0 leaves the format unknown.
  if (Holds(file.size(), 0, kHeaderSize) && Read16(file.data()) == 0 && Read16(file.data() + 2) == 1 &&
      Read16(file.data() + 4) > 0) {
    return Format::kIco;
  }
  return Format::kUnknown;
}

// A damaged image does not stop the reading; it leaves its problem in its entry, so the other
// images stay usable and positions match the directory.
Result<std::vector<IcoEntry>> ReadIcoDirectory(Source& file) {
  std::uint8_t header[kHeaderSize];
  if (!Holds(file.size(), 0, kHeaderSize) || !file.read(0, header, sizeof header)) {
    return Failure{Failure::Kind::kDamaged, "is damaged: no icon file header"};
  }
  const std::uint16_t count = Read16(header + 4);
  // The count has 16 bits, so this is at most 65535 * 16 bytes, just under 1 MiB, even before the
  // file is known to hold it.
  std::vector<std::uint8_t> directory(kEntrySize * count);
  if (!Holds(file.size(), kHeaderSize, directory.size()) || !file.read(kHeaderSize, directory.data(), directory.size())) {
    return Failure{Failure::Kind::kDamaged, "is damaged: the file ends inside its image directory"};
  }
  std::vector<IcoEntry> entries(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    IcoEntry& entry = entries[i];
    const std::uint8_t* at = directory.data() + kEntrySize * i;
    entry.index = i + 1;
    // Byte count and offset are the last two fields of the 16-byte entry. They are taken unchecked
    // here; Describe tests the offset against the file.
    entry.size = Read32(at + 8);
    entry.offset = Read32(at + 12);
    Describe(file, entry);
  }
  return entries;
}

Result<std::vector<IcoEntry>> ReadIcoDirectory(Bytes file) {
  MemorySource source(file);
  return ReadIcoDirectory(source);
}

namespace {

// A PNG image's failure as the icon file's: of which image.
Failure OfImage(Failure failure, const IcoEntry& entry) {
  const std::string image = "image " + std::to_string(entry.index);
  // Puts the image's name after the fixed 12-character opening: "is damaged: no PNG signature" for
  // image 3 becomes "is damaged: image 3: no PNG signature". Other reasons get "image 3 " in
  // front.
  failure.reason = failure.reason.starts_with("is damaged: ") ? "is damaged: " + image + ": " + failure.reason.substr(12)
                                                              : image + " " + failure.reason;
  return failure;
}

}  // namespace

std::optional<Failure> IcoEntryRefusal(Source& file, const IcoEntry& entry, int maxSide) {
  if (auto refusal = Refusal(entry, maxSide)) return refusal;
  if (!entry.png) return std::nullopt;
  // The header is read again because the entry does not keep whether the PNG is interlaced, which
  // PngRefusal needs. A bitmap that gets past Refusal has no further limits here, though
  // DecodeBitmap may still find it cut short.
  const auto header = ReadPngHeader(file, entry.offset, PngSize(file.size(), entry));
  if (const auto* failure = std::get_if<Failure>(&header)) return OfImage(*failure, entry);
  if (auto refusal = PngRefusal(std::get<PngHeader>(header), maxSide)) return OfImage(*refusal, entry);
  return std::nullopt;
}

std::optional<Failure> DecodeIcoEntry(Source& file, const IcoEntry& entry, RowSink& sink, int maxSide) {
  if (auto refusal = Refusal(entry, maxSide)) return refusal;
  if (!entry.png) return DecodeBitmap(file, entry, sink);
  // DecodePng applies its own size limits before decoding, so a direct call here needs no earlier
  // IcoEntryRefusal.
  auto failure = DecodePng(file, entry.offset, PngSize(file.size(), entry), sink, maxSide);
  if (failure) return OfImage(*failure, entry);
  return failure;
}

Result<Picture> DecodeIcoEntry(Bytes file, const IcoEntry& entry, int maxSide) {
  // Checked before the collector takes the entry's size, though the call below checks it again.
  if (auto refusal = Refusal(entry, maxSide)) return *refusal;
  MemorySource source(file);
  PictureCollector collector(entry.width, entry.height);
  if (auto failure = DecodeIcoEntry(source, entry, collector, maxSide)) return *failure;
  // Moving the picture out spares a copy of its pixels; the collector ends here anyway.
  return std::move(collector.picture());
}

std::vector<Rgb8> ReadIcoPalette(Source& file, const IcoEntry& entry) {
  if (entry.problem) return {};
  if (entry.png) return ReadPngPalette(file, entry.offset, PngSize(file.size(), entry));
  const std::optional<BitmapHeader> header = ReadBitmapHeader(file, entry.offset);
  // No header and an oversized palette both leave entries empty, and the test below turns that
  // into an empty result. Above 8 bits the count is 0, which gives an empty palette too.
  const auto entries = header ? PaletteEntries(*header, entry.bitsPerPixel) : std::nullopt;
  const std::uint64_t at = entry.offset + std::uint64_t{header ? header->size : 0};
  std::vector<std::uint8_t> bytes(entries ? 4 * *entries : 0);
  if (!entries || !Holds(file.size(), at, bytes.size()) || !file.read(at, bytes.data(), bytes.size())) return {};
  std::vector<Rgb8> palette;
  // Stored order is blue, green, red and an unused byte, hence the reversed positions and the step
  // of 4.
  for (std::size_t i = 0; i < *entries; ++i) palette.push_back({bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i]});
  return palette;
}

std::vector<Rgb8> ReadIcoPalette(Bytes file, const IcoEntry& entry) {
  MemorySource source(file);
  return ReadIcoPalette(source, entry);
}

}  // namespace tesserak::imageio
