/*
 * Decodes PNG images that may sit inside a larger file, using libpng for the pixels and its own
 * short parser for the header. A decode reads the header first and refuses pictures over the
 * limits before libpng is started. It then sets up the callbacks and the transforms to RGBA, and
 * passes rows to a RowSink. ReadState carries the shared input position, buffers and error text
 * through libpng's callbacks, and must outlive the libpng structures that point to it. Errors
 * inside libpng jump back to the setjmp of the running function, which frees those structures.
 */
#include "imageio/png_reader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace tesserak::imageio {
namespace {

constexpr std::size_t kSignatureSize = 8;
// The signature, the first chunk's length and type, and its 13 data bytes: 29 in all. The checksum
// after them is left out, as the header parser does not look at it.
constexpr std::size_t kIhdrEnd = kSignatureSize + 8 + 13;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kReadBufferSize = 64 * 1024;
// Ancillary chunks are skipped unread whatever their size; libpng holds only
// the small critical ones, so its limit matters only for chunks that no
// input within its size limit can hold.
constexpr png_alloc_size_t kMaxChunkBytes = kMaxInputSize;

// PNG stores its numbers high byte first, unlike the icon format around it. The widening to 32
// bits comes before the shift, so that a high byte of 0x80 or more does not overflow an int.
std::uint32_t ReadBig32(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
         (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

// What libpng's callbacks share with the reader: the bytes of the image,
// read through a buffer, and the rows.
struct ReadState {
  Source* source = nullptr;
  // Both count from the start of the source, not of the image. position never passes end, so the
  // difference is what the image has left.
  std::uint64_t position = 0, end = 0;
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  // The buffer holds bufferFill bytes of the source from bufferStart on; a fill of 0 means nothing
  // is buffered yet.
  std::uint64_t bufferStart = 0;
  std::size_t bufferFill = 0;
  char error[200] = {};
  std::vector<std::uint8_t> pixels;  // one row, or an interlaced picture
  std::vector<png_bytep> rows;

  // The next length bytes of the image; false when it has fewer.
  bool take(std::uint8_t* data, std::size_t length) {
    // Each turn either copies what the buffer has, reads a long request straight into data, or
    // refills the buffer and goes round again. With 10 bytes buffered and 30 wanted, it copies 10,
    // refills, then copies 20. A refill gets at least one byte, because this test leaves the
    // wanted bytes before end, so the loop moves on.
    if (length > end - position) return false;
    while (length > 0) {
      if (position >= bufferStart && position < bufferStart + bufferFill) {
        const std::size_t at = static_cast<std::size_t>(position - bufferStart);
        const std::size_t part = std::min(length, bufferFill - at);
        std::memcpy(data, buffer.data() + at, part);
        data += part;
        position += part;
        length -= part;
      } else if (length >= buffer.size()) {
        if (!source->read(position, data, length)) return false;
        position += length;
        length = 0;
      } else {
        bufferStart = position;
        bufferFill = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - position));
        if (!source->read(bufferStart, buffer.data(), bufferFill)) return false;
      }
    }
    return true;
  }
};

// libpng calls this for its input, and errors must leave through png_error, which does not return.
// After a chunk header, the claimed length plus 4 checksum bytes is compared with what is left: a
// claim of 1000 needs 1004, so with 500 left it fails at once, before libpng deals with the
// chunk's data. The sum is made in 64 bits so that it cannot wrap.
void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (!state->take(data, length)) png_error(png, "the file ends early");
  // Whatever a chunk claims, it must fit in what the file has left.
  if ((png_get_io_state(png) & PNG_IO_CHUNK_HDR) != 0 && length == kChunkHeaderSize &&
      std::uint64_t{ReadBig32(data)} + kCrcSize > state->end - state->position) {
    png_error(png, "a chunk is longer than the rest of the file");
  }
}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  // The array starts out as zeros and its last byte is never written, so a long message is cut but
  // still ends properly.
  std::strncpy(state->error, message, sizeof state->error - 1);
  // libpng requires its error callback not to return. The jump lands in the setjmp of DecodePng or
  // ReadPngPalette, skipping the frames between, so those must not own anything that needs a
  // destructor.
  png_longjmp(png, 1);
}

// libpng tells a chunk too large for its limit only as a warning.
void OnWarning(png_structp png, png_const_charp message) {
  // Other warnings are dropped and decoding goes on.
  if (std::strcmp(message, "chunk data is too large") == 0) png_error(png, message);
}

Failure Damaged(const char* why) { return {Failure::Kind::kDamaged, std::string("is damaged: ") + why}; }

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Tests the cheapest limit first. The later ones bound the work and memory a picture of permitted
// sides may still need.
std::optional<Failure> PngRefusal(const PngHeader& header, int maxSide) {
  if (header.width > maxSide || header.height > maxSide) {
    return Failure{Failure::Kind::kTooLarge, "is " + SizeText(header.width, header.height) + " pixels, more than the " +
                                                 SizeText(maxSide, maxSide) + " read"};
  }
  // Counts the pixels as the file stores them, not as RGBA, each row rounded up to whole bytes: 10
  // pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.width) * header.bitsPerPixel() + 7) / 8;
  if (rowBytes * static_cast<std::uint64_t>(header.height) > kMaxPixelBytes) {
    return Failure{Failure::Kind::kTooLarge, "is " + SizeText(header.width, header.height) + " pixels at " +
                                                 std::to_string(header.bitsPerPixel()) + " bits, more than the " +
                                                 std::to_string(kMaxPixelBytes / (1024 * 1024)) +
                                                 " MiB of pixel data read"};
  }
  // Interlaced pictures have a limit of their own because ReadRows must hold the whole of one as
  // RGBA, where other pictures need a single row.
  if (header.interlaced && static_cast<std::uint64_t>(header.width) * header.height > kMaxInterlacedPixels) {
    return Failure{Failure::Kind::kTooLarge, "is an interlaced picture of " + SizeText(header.width, header.height) +
                                                 " pixels, more than the " + std::to_string(kMaxInterlacedPixels) +
                                                 " pixels read of one"};
  }
  return std::nullopt;
}

namespace {

// Reading through state, within the limits, skipping every chunk but IHDR,
// PLTE, tRNS, IDAT and IEND: text, profiles, and the chunks no one knows.
void SetUpReading(png_structp png, ReadState& state, int maxSide) {
  // Must run before the first read, since the limits and the skipping apply while libpng reads the
  // chunks.
  png_set_read_fn(png, &state, ReadFromSource);
  png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // A negative count extends the setting from unknown chunks to the ancillary ones libpng knows.
  // tRNS is still read, and SetUpRgba relies on it for transparency.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// libpng's transforms to 8-bit RGBA; the number of interlace passes.
int SetUpRgba(png_structp png, png_infop info) {
  // The transforms are requested first and take effect together at png_read_update_info, so a new
  // one has to go above that call. The colour type is that of the file, before any transform.
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // An opaque alpha byte is added just where neither a tRNS chunk nor an alpha channel supplies
  // one; otherwise the fourth channel is already there.
  if (!png_get_valid(png, info, PNG_INFO_tRNS) && !(colourType & PNG_COLOR_MASK_ALPHA)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // ReadRows sizes its buffers at width * 4 bytes, so any other layout would write past them or
  // shift the pixels. It is checked once here, before the first row is decoded.
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
      png_get_rowbytes(png, info) != static_cast<png_size_t>(png_get_image_width(png, info)) * 4) {
    png_error(png, "an unexpected pixel layout");
  }
  return passes;
}

// Every row to the sink: each as it is decoded, or, for an interlaced
// picture, once its passes are put together.
void ReadRows(png_structp png, int passes, ReadState& state, RowSink& sink, int width, int height) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // One pass means each row is complete when it is read, so a single row buffer is used again and
  // the sink must take what it needs during the call.
  if (passes == 1) {
    state.pixels.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
      png_read_row(png, state.pixels.data(), nullptr);
      sink.row(y, state.pixels.data());
    }
    return;
  }
  // Both vectors get their full size before the row pointers are taken; growing pixels afterwards
  // would leave them dangling. A picture of 1000 x 1000 takes 4,000,000 bytes here. The vectors
  // belong to ReadState, so an error jump out of libpng does not lose them.
  state.pixels.resize(rowBytes * static_cast<std::size_t>(height));
  state.rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) state.rows[static_cast<std::size_t>(y)] = state.pixels.data() + rowBytes * y;
  png_read_image(png, state.rows.data());
  for (int y = 0; y < height; ++y) sink.row(y, state.rows[static_cast<std::size_t>(y)]);
}

}  // namespace

// Samples per pixel times bits per sample: RGB with alpha at 16 bits gives 64. Grey and palette
// images have one sample and fall to the default, as does a colour type that is not known.
int PngHeader::bitsPerPixel() const {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return bitDepth * 2;
    case PNG_COLOR_TYPE_RGB: return bitDepth * 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth * 4;
    default: return bitDepth;
  }
}

// Works on the bytes alone, without libpng, so a size can be learnt cheaply. Depth, colour type
// and checksum are not verified here; libpng checks them when it reads the image.
Result<PngHeader> ReadPngHeader(Bytes file) {
  if (file.size() < kSignatureSize || png_sig_cmp(file.data(), 0, kSignatureSize) != 0) {
    return Damaged("no PNG signature");
  }
  if (file.size() < kIhdrEnd || ReadBig32(file.data() + 8) != 13 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    return Damaged("no PNG header chunk");
  }
  PngHeader header;
  const std::uint32_t width = ReadBig32(file.data() + 16);
  const std::uint32_t height = ReadBig32(file.data() + 20);
  // PNG allows sizes up to 2^31 - 1. Testing the unsigned values first keeps the casts to int
  // below from giving negative sizes.
  if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
    return Damaged("the PNG header gives no size");
  }
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.bitDepth = file[24];
  header.colourType = file[25];
  header.interlaced = file[28] != 0;
  return header;
}

Result<PngHeader> ReadPngHeader(Source& source, std::uint64_t offset, std::uint64_t size) {
  std::array<std::uint8_t, kIhdrEnd> start{};
  // A short image is read as far as it goes, and the overload for bytes then names what is
  // missing: with 20 bytes the signature can pass, but the header chunk fails.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, start.size()));
  if (!source.read(offset, start.data(), count)) return Damaged("the file ends early");
  return ReadPngHeader(Bytes(start.data(), count));
}

// The range from offset to offset + size should already be cut to the source, as PngSize does for
// icons. Rows reach the sink before the end of the image is checked, so a failure can follow rows
// already delivered.
std::optional<Failure> DecodePng(Source& source, std::uint64_t offset, std::uint64_t size, RowSink& sink,
                                 int maxSide) {
  const auto header = ReadPngHeader(source, offset, size);
  if (const auto* failure = std::get_if<Failure>(&header)) return *failure;
  const PngHeader& picture = std::get<PngHeader>(header);
  if (auto refusal = PngRefusal(picture, maxSide)) return refusal;

  // Everything changed after setjmp lives on the heap, so that it is intact
  // when libpng jumps back.
  const auto state = std::make_unique<ReadState>();
  state->source = &source;
  state->position = offset;
  state->end = offset + size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
  if (!png) return Damaged("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  // setjmp must come before any libpng call that can fail with an error. It yields 0 the first
  // time and 1 after OnError jumps, so this branch serves both a failed allocation and every later
  // error, and frees what exists.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // The text is copied into the Failure while state still exists.
    return Damaged(state->error[0] ? state->error : "libpng failed");
  }
  SetUpReading(png, *state, maxSide);
  png_read_info(png, info);
  const int passes = SetUpRgba(png, info);
  // The size comes from libpng's own reading of the header, the one its row buffers were made for.
  ReadRows(png, passes, *state, sink, static_cast<int>(png_get_image_width(png, info)),
           static_cast<int>(png_get_image_height(png, info)));
  // Reads on to the end chunk, so a file cut off after its last row is still reported as damaged.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::nullopt;
}

Result<Picture> DecodePng(Bytes file, int maxSide) {
  const auto header = ReadPngHeader(file);
  if (const auto* failure = std::get_if<Failure>(&header)) return *failure;
  const PngHeader& size = std::get<PngHeader>(header);
  // Refused before the collector is set up; the decoding call below repeats the header check for
  // its own callers.
  if (auto refusal = PngRefusal(size, maxSide)) return *refusal;
  PictureCollector collector(size.width, size.height);
  MemorySource source(file);
  if (auto failure = DecodePng(source, 0, file.size(), collector, maxSide)) return *failure;
  return std::move(collector.picture());
}

// Goes no further than the chunks before the pixel data, where the palette must stand, so no pixel
// is decoded. Failures of any kind give an empty palette, with no reason.
std::vector<Rgb8> ReadPngPalette(Source& source, std::uint64_t offset, std::uint64_t size) {
  if (std::holds_alternative<Failure>(ReadPngHeader(source, offset, size))) return {};
  const auto state = std::make_unique<ReadState>();
  state->source = &source;
  state->position = offset;
  state->end = offset + size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  std::vector<Rgb8> palette;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return {};
  }
  SetUpReading(png, *state, kMaxSide);
  png_read_info(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &entries, &count)) {
    // The entries belong to info and vanish with it, so they are copied out before the structures
    // are destroyed.
    for (int i = 0; i < count; ++i) palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return palette;
}

std::vector<Rgb8> ReadPngPalette(Bytes file) {
  MemorySource source(file);
  return ReadPngPalette(source, 0, file.size());
}

}  // namespace tesserak::imageio
