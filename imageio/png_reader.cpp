/*
 * Decodes PNG data held in memory into RGBA pixels, and reads the size or the palette alone.
 * ReadPngHeader parses the first bytes by hand, and the other two entry points call it first, so
 * hopeless input is refused before libpng starts. Both then give libpng a heap-held ReadState,
 * through which its callbacks take input bytes and leave an error text. A libpng error jumps back
 * to the setjmp of the running function, which frees the libpng structs and returns a failure or
 * an empty palette.
 */
#include "imageio/png_reader.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <utility>

namespace tesserak::imageio {
namespace {

constexpr std::size_t kSignatureSize = 8;
// Signature, then the chunk's length and type (8 bytes), then 13 bytes of data: 29 in all. The
// checksum after them is not needed here.
constexpr std::size_t kIhdrEnd = kSignatureSize + 8 + 13;
// Ancillary chunks larger than this are skipped rather than held.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// The caller makes sure that at + 4 bytes exist. The casts come before the shifts because a byte
// of 0x80 or more, promoted to int, would overflow when shifted by 24. The bytes 00 00 01 2C give
// 300.
std::uint32_t ReadBig32(Bytes file, std::size_t at) {
  return (static_cast<std::uint32_t>(file[at]) << 24) | (static_cast<std::uint32_t>(file[at + 1]) << 16) |
         (static_cast<std::uint32_t>(file[at + 2]) << 8) | file[at + 3];
}

// What libpng's callbacks share with the reader.
struct ReadState {
  Bytes file;
  std::size_t offset = 0;
  char error[200] = {};
  Picture picture;
  // Pointers into picture.rgba, one per line, valid only while that vector is not resized.
  std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // offset never passes the file's size, so the subtraction cannot wrap, whereas offset + length
  // might.
  if (length > state->file.size() - state->offset) png_error(png, "the file ends early");
  std::memcpy(data, state->file.data() + state->offset, length);
  state->offset += length;
}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  // At most 199 bytes are copied; the last byte stays zero from the initialiser and ends a longer
  // message.
  std::strncpy(state->error, message, sizeof state->error - 1);
  // libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on; with no handler given, libpng would use its own.
void OnWarning(png_structp, png_const_charp) {}

Failure Damaged(const char* why) { return {Failure::Kind::kDamaged, std::string("is damaged: ") + why}; }

Failure TooLarge(int width, int height, int maxSide) {
  return {Failure::Kind::kTooLarge, "is " + std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels, more than the " + std::to_string(maxSide) + " x " +
                                        std::to_string(maxSide) + " read"};
}

}  // namespace

int PngHeader::bitsPerPixel() const {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return bitDepth * 2;
    case PNG_COLOR_TYPE_RGB: return bitDepth * 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth * 4;
    // Grey and palette images have one sample per pixel. By contrast, RGB with alpha at depth 16
    // gives 64.
    default: return bitDepth;
  }
}

Result<PngHeader> ReadPngHeader(Bytes file) {
  if (file.size() < kSignatureSize || png_sig_cmp(file.data(), 0, kSignatureSize) != 0) {
    return Damaged("no PNG signature");
  }
  if (file.size() < kIhdrEnd || ReadBig32(file, 8) != 13 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    return Damaged("no PNG header chunk");
  }
  PngHeader header;
  const std::uint32_t width = ReadBig32(file, 16);
  const std::uint32_t height = ReadBig32(file, 20);
  // The upper bound also keeps the casts to int below from overflowing.
  if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
    return Damaged("the PNG header gives no size");
  }
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.bitDepth = file[24];
  header.colourType = file[25];
  return header;
}

Result<Picture> DecodePng(Bytes file, int maxSide) {
  const auto header = ReadPngHeader(file);
  if (const auto* failure = std::get_if<Failure>(&header)) return *failure;
  const PngHeader& size = std::get<PngHeader>(header);
  // Checked on the header alone, so an oversized picture costs no libpng setup and no pixel
  // buffer.
  if (size.width > maxSide || size.height > maxSide) return TooLarge(size.width, size.height, maxSide);

  // Everything changed after setjmp lives on the heap, so that it is intact
  // when libpng jumps back.
  const auto state = std::make_unique<ReadState>();
  state->file = file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
  if (!png) return Damaged("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 when first called; an error in a libpng call further down comes back here
  // with 1. A null info takes the same way out, with no message stored, hence the fallback text.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return Damaged(state->error[0] ? state->error : "libpng failed");
  }
  png_set_read_fn(png, state.get(), ReadFromMemory);
  png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // Filler is added only where no alpha will come from the file: png_set_expand already turns tRNS
  // into a fourth channel.
  if (!png_get_valid(png, info, PNG_INFO_tRNS) && !(colourType & PNG_COLOR_MASK_ALPHA)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Must come before png_read_update_info, which settles the transformations and the resulting row
  // size.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffer below is sized for 4 bytes per pixel, 40 for a row of 10. libpng writes as many
  // bytes as it reports per row, so any other layout would run over the row.
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
      png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
    png_error(png, "an unexpected pixel layout");
  }
  Picture& picture = state->picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  // Widened first, so that the product is not computed in 32 bits.
  picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  state->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    state->rows[y] = picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  png_read_image(png, state->rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels still fails. The null info means
  // that trailing chunks are not stored.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // picture is a reference into state, so without the move its pixels would be copied.
  return std::move(picture);
}

std::vector<Rgb8> ReadPngPalette(Bytes file) {
  if (std::holds_alternative<Failure>(ReadPngHeader(file))) return {};
  const auto state = std::make_unique<ReadState>();
  state->file = file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  std::vector<Rgb8> palette;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return {};
  }
  png_set_read_fn(png, state.get(), ReadFromMemory);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  // entries points into memory that libpng owns, so the colours are copied out before the structs
  // are destroyed.
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &entries, &count)) {
    for (int i = 0; i < count; ++i) palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return palette;
}

}  // namespace tesserak::imageio
