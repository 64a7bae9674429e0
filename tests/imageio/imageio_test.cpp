// The PNG and Windows icon readers, and the 16-colour icon writer.
#include <gtest/gtest.h>

#include "imageio/ico_encoder.h"
#include "imageio/ico_reader.h"
#include "imageio/png_reader.h"
#include "tests/support/ico_writer.h"
#include "tests/imageio/png_maker.h"

namespace {

using namespace tesserak;
using imageio::Failure;
using imageio::Picture;
using namespace tesserak::testing;  // the test PNG and icon file writers

// Mixes a pixel place and a channel number into a repeatable pseudo-random value; unsigned
// overflow simply wraps. The tests store no expected pictures: they call this again with the same
// arguments to learn what was written. Channels 0 to 3 give samples and colours, 7 gives the
// icons' palette indices.
unsigned Hash(int x, int y, int channel) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^ static_cast<unsigned>(channel) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// The components are int, so that bytes from the readers and computed values compare without
// narrowing and print as numbers rather than characters.
struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// Copies the four bytes at the pixel in the order red, green, blue, alpha. It checks no bounds, so
// callers first assert the picture's width and height.
Rgba PixelOf(const Picture& picture, int x, int y) {
  const std::uint8_t* p = picture.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Unwraps a reader's result. A failure is recorded without stopping the test, since gtest's ASSERT
// macros cannot be used in a function that returns a value. The caller then gets an empty T, and
// its own ASSERT on a size or count has to stop it before it indexes anything.
template <typename T>
T Expect(const imageio::Result<T>& result) {
  if (const auto* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << "failed: " << failure->reason;
    return T{};
  }
  return std::get<T>(result);
}

// A PNG case: the file's layout and the 8-bit RGBA each pixel must read as.
struct PngCase {
  const char* name;
  int colourType, bitDepth;
  bool interlaced;
  // For a palette case this means alpha values for half the entries; for grey or RGB it means one
  // transparent colour. It is not for types with an alpha channel: LayoutOf would read three
  // samples where grey+alpha has two.
  bool tRNS;
};

// Samples at the bit depth; 16-bit ones lie near v * 257, so that they round
// to v.
unsigned Sample(const PngCase& c, int x, int y, int channel) {
  const unsigned h = Hash(x, y, channel);
  if (c.bitDepth < 16) return h % (1u << c.bitDepth);
  // The offset lies in -100 to 100, less than half a step of 257, so To8 gets v back. With v = 10
  // the sample is 2470 to 2670, and (2470 + 128) / 257 and (2670 + 128) / 257 are both 10. The
  // clamp on the next line matters only for v = 0 and v = 255, where the offset could leave the
  // 16-bit range.
  const int value = static_cast<int>(h % 256) * 257 + static_cast<int>((h >> 8) % 201) - 100;
  return static_cast<unsigned>(std::clamp(value, 0, 65535));
}
int To8(const PngCase& c, unsigned sample) {
  if (c.bitDepth == 16) return static_cast<int>((sample + 128) / 257);
  // The division is exact at every depth used, because 1, 3, 15 and 255 all divide 255. A 2-bit
  // sample of 2 gives 2 * 255 / 3 = 170.
  return static_cast<int>(sample * 255 / ((1u << c.bitDepth) - 1));
}

// The first pixel's samples: a tRNS colour that at least one pixel matches.
std::vector<unsigned> TransparentSamples(const PngCase& c) {
  // Worked out from the case alone, so LayoutOf, which writes the colour, and ExpectedRgba, which
  // looks for it, agree without passing it along.
  std::vector<unsigned> first;
  for (int ch = 0; ch < tesserak::testing::ChannelsOf(c.colourType); ++ch) first.push_back(Sample(c, 0, 0, ch));
  return first;
}

// A picture of the case's kind whose samples are hashes of their place; with
// tRNS, every fifth diagonal in the transparent colour, or half the palette
// entries with alpha.
PngLayout LayoutOf(const PngCase& c, int width, int height) {
  const bool palette = c.colourType == PNG_COLOR_TYPE_PALETTE;
  const int channels = tesserak::testing::ChannelsOf(c.colourType);
  const std::vector<unsigned> transparent = TransparentSamples(c);
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colourType = c.colourType;
  layout.bitDepth = c.bitDepth;
  layout.interlaced = c.interlaced;
  // Everything is captured by value, because the layout and this function in it outlive the call
  // to LayoutOf.
  layout.samples = [c, transparent, palette, channels](int x, int y) {
    std::vector<unsigned> samples;
    // Pixel (3, 2) gets the transparent colour, as 3 + 2 is divisible by 5. Other pixels can match
    // it by chance, often so at 2 bits, which is why ExpectedRgba compares samples and not places.
    const bool copyFirst = c.tRNS && !palette && (x + y) % 5 == 0;
    for (int ch = 0; ch < channels; ++ch) samples.push_back(copyFirst ? transparent[ch] : Sample(c, x, y, ch));
    return samples;
  };
  // The palette is full for its depth, so any index Sample returns has an entry: 16 of them at 4
  // bits.
  const int entries = palette ? 1 << c.bitDepth : 0;
  for (int i = 0; i < entries; ++i) {
    layout.palette.push_back({static_cast<png_byte>(Hash(i, 1, 0)), static_cast<png_byte>(Hash(i, 2, 0)), static_cast<png_byte>(Hash(i, 3, 0))});
    // The alpha list is left shorter than the palette on purpose: at 4 bits entries 0 to 7 have an
    // alpha and 8 to 15 must read as opaque.
    if (c.tRNS && i < entries / 2) layout.paletteAlpha.push_back(static_cast<png_byte>(Hash(i, 4, 0)));
  }
  if (c.tRNS && !palette) {
    layout.transparentColour = true;
    // libpng keeps the grey level and the three colour components in separate fields of
    // png_color_16 and uses those that suit the colour type.
    if (channels == 1) {
      layout.transparent.gray = static_cast<png_uint_16>(transparent[0]);
    } else {
      layout.transparent.red = static_cast<png_uint_16>(transparent[0]);
      layout.transparent.green = static_cast<png_uint_16>(transparent[1]);
      layout.transparent.blue = static_cast<png_uint_16>(transparent[2]);
    }
  }
  return layout;
}

// What the reader must make of pixel (x, y) of the layout, in 8-bit RGBA.
Rgba ExpectedRgba(const PngCase& c, const PngLayout& layout, int x, int y) {
  const std::vector<unsigned> s = layout.samples(x, y);
  if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
    const png_color& entry = layout.palette[s[0]];
    // An index past the end of the alpha list is opaque, as PNG defines it for a short tRNS chunk.
    return {entry.red, entry.green, entry.blue, s[0] < layout.paletteAlpha.size() ? int{layout.paletteAlpha[s[0]]} : 255};
  }
  const int channels = tesserak::testing::ChannelsOf(c.colourType);
  const bool grey = channels <= 2;
  Rgba want{};
  want.r = To8(c, s[0]);
  want.g = grey ? want.r : To8(c, s[1]);
  want.b = grey ? want.r : To8(c, s[2]);
  want.a = channels == 2 ? To8(c, s[1]) : channels == 4 ? To8(c, s[3]) : 255;
  // Compared at the file's own depth, not after To8: two 16-bit samples that round to the same
  // 8-bit value are still different colours, and only an exact match is transparent.
  if (c.tRNS && s == TransparentSamples(c)) want.a = 0;
  return want;
}

// Each case goes through LayoutOf and MakePng into a file in memory, which the header reader and
// the decoder then read independently. ExpectedRgba works from the same layout, so the decoded
// pixels are checked against the samples and not against another decoder.
TEST(PngReader, EveryColourTypeAndBitDepthReadsAsRgba) {
  const PngCase cases[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false},      {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false},      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false},    {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, false, true},
      {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true},  {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, false, true},
      {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false},        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, false},
      {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, false, true},    {"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, false, true},
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false}, {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false}, {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
      {"palette 4 tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"interlaced grey 1", PNG_COLOR_TYPE_GRAY, 1, true, false},
      {"interlaced palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true, true},
      {"interlaced RGB 8", PNG_COLOR_TYPE_RGB, 8, true, false},
      {"interlaced grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
      {"interlaced RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
  };
  // At 1 bit, a row of 13 pixels takes two bytes and leaves three bits unused, which a reader must
  // not take for pixels.
  constexpr int kWidth = 13, kHeight = 9;  // odd, so that packing and the interlace passes show
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int channels = tesserak::testing::ChannelsOf(c.colourType);
    const PngLayout layout = LayoutOf(c, kWidth, kHeight);
    const std::vector<std::uint8_t> file = MakePng(layout);

    const auto header = Expect(imageio::ReadPngHeader(file));
    EXPECT_EQ(header.width, kWidth);
    EXPECT_EQ(header.height, kHeight);
    // This is the depth in the file, not that of the decoded picture: 64 for RGBA 16 and 4 for
    // palette 4, though both decode to four bytes a pixel.
    EXPECT_EQ(header.bitsPerPixel(), c.bitDepth * channels);
    const Picture picture = Expect(imageio::DecodePng(file));
    // Fatal, unlike the header checks, since the loops below read pixel memory by these sizes and
    // a failed decode leaves the picture empty.
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba want = ExpectedRgba(c, layout, x, y);
        const Rgba got = PixelOf(picture, x, y);
        // The counter moves only on a mismatch, because && stops at an equal pixel. Three are
        // reported for each case, so that one broken format does not flood the log.
        if (got != want && ++wrong <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got << ", not " << want;
      }
    }
  }
}

TEST(PngReader, RefusesDamagedAndOversizedFiles) {
  const std::vector<std::uint8_t> good = MakeRgbaPng(4, 4, [](int x, int y) {
    return std::vector<unsigned>{unsigned(x * 60), unsigned(y * 60), 0, 255};
  });
  std::vector<std::uint8_t> badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 8 more and its data 13, which puts
  // the checksum at bytes 29 to 32. Flipping all bits of one byte is certain to change it.
  badCrc[29] ^= 0xFF;  // the IHDR chunk's checksum
  std::vector<std::uint8_t> hugeHeader(good.begin(), good.begin() + 33);
  // The width is the big-endian number at bytes 16 to 19, and 0x4E20 is 20000. The checksum still
  // belongs to the old width, yet kTooLarge is expected, so the size has to be judged ahead of it.
  hugeHeader[16] = 0, hugeHeader[17] = 0, hugeHeader[18] = 0x4E, hugeHeader[19] = 0x20;  // 20000 wide
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    int maxSide;
    Failure::Kind kind;
  };
  // The cut of 20 bytes takes the 12-byte end chunk, the pixel chunk's 4-byte checksum and the
  // last 4 bytes of its compressed data. The last case reuses the intact file with a limit of 3,
  // so only the limit can refuse its 4 pixels of width.
  const Case cases[] = {
      {"empty", {}, imageio::kMaxSide, Failure::Kind::kDamaged},
      {"only the signature", {good.begin(), good.begin() + 8}, imageio::kMaxSide, Failure::Kind::kDamaged},
      {"cut in its pixel data", {good.begin(), good.end() - 20}, imageio::kMaxSide, Failure::Kind::kDamaged},
      {"wrong checksum", badCrc, imageio::kMaxSide, Failure::Kind::kDamaged},
      {"wider than the limit", hugeHeader, imageio::kMaxSide, Failure::Kind::kTooLarge},
      {"wider than a lower limit", good, 3, Failure::Kind::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = imageio::DecodePng(c.file, c.maxSide);
    // Must stop the test here, as std::get on a result that holds a picture would throw.
    ASSERT_TRUE(std::holds_alternative<Failure>(result));
    EXPECT_EQ(std::get<Failure>(result).kind, c.kind) << std::get<Failure>(result).reason;
  }
  EXPECT_EQ(std::get<Failure>(imageio::DecodePng(hugeHeader)).reason, "is 20000 x 4 pixels, more than the 16384 x 16384 read");
}

// An icon file with one image of each kind; the colour of pixel (x, y) and its
// transparency are known for each.
Bgra ColourAt(int x, int y) {
  // The fourth byte is the one the bitmap format calls reserved; the 32-bit and PNG images use it
  // as alpha.
  return {static_cast<std::uint8_t>(Hash(x, y, 0)), static_cast<std::uint8_t>(Hash(x, y, 1)),
          static_cast<std::uint8_t>(Hash(x, y, 2)), static_cast<std::uint8_t>(Hash(x, y, 3))};
}
// True means transparent. Pixel (2, 1) is, since 2 * 3 + 1 = 7. The period of 7 does not line up
// with the 8 pixels of a mask byte, so a wrong bit order or row start shows.
bool MaskAt(int x, int y) { return (x * 3 + y) % 7 == 0; }

std::vector<Bgra> Palette(int entries) {
  std::vector<Bgra> palette;
  // Row 99 lies outside every picture here, so palette colours are not simply those of some pixel.
  for (int i = 0; i < entries; ++i) palette.push_back(ColourAt(i, 99));
  return palette;
}

TEST(IcoReader, EveryBitDepthAndPngEntriesWithTheirMaskOrAlpha) {
  // Bitmap rows are padded to four bytes: 19 pixels take 10 bytes at 4 bits, stored as 12, and 3
  // bytes in the mask, stored as 4.
  constexpr int kW = 19, kH = 11;  // rows need padding at every depth
  // Takes a bit depth and returns the function that gives each pixel's index. The index stays
  // below 2 to the power of bits, so it always falls within the palette of that size.
  const auto index = [](int bits) { return [bits](int x, int y) { return static_cast<int>(Hash(x, y, 7) % (1u << bits)); }; };
  const std::vector<std::uint8_t> png = MakeRgbaPng(kW, kH, [](int x, int y) {
    const Bgra c = ColourAt(x, y);
    return std::vector<unsigned>{c.red, c.green, c.blue, c.reserved};
  });
  // The sixth image has 32 bits but an alpha of 0 everywhere; its mask must then decide, or the
  // whole picture would vanish. The seventh is a PNG file with no mask, so its own alpha counts.
  std::vector<IcoImage> images = {
      {kW, kH, 1, Palette(2), index(1), {}, MaskAt, {}},
      {kW, kH, 4, Palette(16), index(4), {}, MaskAt, {}},
      {kW, kH, 8, Palette(256), index(8), {}, MaskAt, {}},
      {kW, kH, 24, {}, {}, ColourAt, MaskAt, {}},
      {kW, kH, 32, {}, {}, ColourAt, MaskAt, {}},  // alpha used: the mask is not
      {kW, kH, 32, {}, {}, [](int x, int y) { Bgra c = ColourAt(x, y); c.reserved = 0; return c; }, MaskAt, {}},
      {kW, kH, 32, {}, {}, {}, {}, png},
  };
  const std::vector<std::uint8_t> file = BuildIco(images);
  ASSERT_EQ(imageio::Identify(file), imageio::Format::kIco);
  const auto entries = Expect(imageio::ReadIcoDirectory(file));
  ASSERT_EQ(entries.size(), images.size());
  const int expectedBits[] = {1, 4, 8, 24, 32, 32, 32};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i + 1));
    const imageio::IcoEntry& entry = entries[i];
    // The message reads problem only when the check fails, which is just when there is one to
    // read.
    EXPECT_FALSE(entry.problem) << entry.problem->reason;
    EXPECT_EQ(entry.index, static_cast<int>(i + 1));
    EXPECT_EQ(entry.width, kW);
    EXPECT_EQ(entry.height, kH);
    EXPECT_EQ(entry.bitsPerPixel, expectedBits[i]);
    EXPECT_EQ(entry.png, i == 6);
    // The palette the pixels index, as many entries as the bitmap has.
    const std::vector<imageio::Rgb8> palette = imageio::ReadIcoPalette(file, entry);
    // The 24-bit and 32-bit images and the RGBA PNG file have no palette, so for them this asks
    // for an empty one and the loop does nothing.
    ASSERT_EQ(palette.size(), images[i].palette.size());
    for (std::size_t p = 0; p < palette.size(); ++p) {
      const Bgra& c = images[i].palette[p];
      ASSERT_EQ(palette[p], (imageio::Rgb8{c.red, c.green, c.blue})) << "entry " << p;
    }
    const Picture picture = Expect(imageio::DecodeIcoEntry(file, entry));
    ASSERT_EQ(picture.width, kW);
    ASSERT_EQ(picture.height, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const IcoImage& image = images[i];
        // Only images of up to 8 bits have a pixel function; calling an empty std::function would
        // throw. ColourAt also suits the sixth image, which differs from it in alpha alone.
        const Bgra c = image.bits <= 8 ? image.palette[static_cast<std::size_t>(image.pixel(x, y))] : ColourAt(x, y);
        int alpha = MaskAt(x, y) ? 0 : 255;
        // These are the 32-bit bitmap with real alpha and the PNG file. The 32-bit image between
        // them, at 5, keeps the mask's answer.
        if (i == 4 || i == 6) alpha = c.reserved;
        const Rgba want{c.red, c.green, c.blue, alpha};
        const Rgba got = PixelOf(picture, x, y);
        if (got != want && ++wrong <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got << ", not " << want;
      }
    }
  }
}

TEST(PaletteReaders, APngsPlteInAFileOrAnIconAndNoneElsewhere) {
  PngLayout layout;
  layout.width = 4;
  layout.colourType = PNG_COLOR_TYPE_PALETTE;
  layout.bitDepth = 4;
  // Three entries where 4 bits allow 16: the reader has to return the number stored, without
  // filling up to the depth's maximum.
  layout.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  layout.samples = [](int x, int) { return std::vector<unsigned>{unsigned(x % 3)}; };
  const std::vector<std::uint8_t> palettePng = MakePng(layout);
  const std::vector<imageio::Rgb8> want = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(imageio::ReadPngPalette(palettePng), want);
  const std::vector<std::uint8_t> rgbPng = MakeRgbaPng(4, 1, [](int, int) { return std::vector<unsigned>{1, 2, 3, 255}; });
  EXPECT_TRUE(imageio::ReadPngPalette(rgbPng).empty());
  std::vector<std::uint8_t> cut = palettePng;
  // The signature and header take 33 bytes, so 7 remain: the palette chunk's length and three
  // letters of its type, with no entry after them.
  cut.resize(40);  // within the PLTE chunk
  EXPECT_TRUE(imageio::ReadPngPalette(cut).empty());
  EXPECT_TRUE(imageio::ReadPngPalette(std::vector<std::uint8_t>{1, 2, 3}).empty());

  const std::vector<std::uint8_t> ico = BuildIco({{4, 1, 32, {}, {}, {}, {}, palettePng}});
  const auto entries = Expect(imageio::ReadIcoDirectory(ico));
  ASSERT_EQ(entries.size(), 1u);
  // The icon's palette comes from the PLTE chunk of the PNG file inside it, since a PNG entry has
  // no bitmap palette.
  EXPECT_EQ(imageio::ReadIcoPalette(ico, entries[0]), want);
}

TEST(IcoReader, DamagedAndUnsupportedImages) {
  const IcoImage plain{8, 8, 4, Palette(16), [](int x, int) { return x; }, {}, {}, {}};
  const std::vector<std::uint8_t> good = BuildIco({plain});
  // Works on a fresh copy each time, so the cases cannot affect each other. The bytes must fit
  // within the file, as std::copy does not extend it.
  const auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
  };
  // The icon header takes 6 bytes and its single directory entry 16. From here the width is at +4,
  // the bit depth at +14, the compression at +16 and the number of palette entries at +32, all
  // little-endian.
  constexpr std::size_t kBitmap = 22;  // the bitmap header of the first image
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    Failure::Kind kind;
    std::string reason;
  };
  // The pixel cut keeps the 40-byte header, the palette of 16 * 4 = 64 bytes and 10 bytes of
  // pixels, which is two rows of 4 bytes and half of a third. Dropping only the last byte of the
  // file leaves the pixels whole and shortens the mask.
  const Case cases[] = {
      {"16 bits per pixel", patched(kBitmap + 14, {16, 0}), Failure::Kind::kUnsupported,
       "holds image 1 at 16 bits per pixel (1, 4, 8, 24 and 32 are read)"},
      {"compressed", patched(kBitmap + 16, {2, 0, 0, 0}), Failure::Kind::kUnsupported,
       "holds image 1 with bitmap compression 2 (only uncompressed bitmaps are read)"},
      {"offset past the end", patched(18, {0xFF, 0xFF, 0, 0}), Failure::Kind::kDamaged,
       "is damaged: image 1 lies outside the file"},
      {"no size", patched(kBitmap + 4, {0, 0, 0, 0}), Failure::Kind::kDamaged, "is damaged: image 1 has no size"},
      {"too many palette entries", patched(kBitmap + 32, {17, 0, 0, 0}), Failure::Kind::kDamaged,
       "is damaged: image 1 has more palette entries than its bit depth can use"},
      {"cut in its pixels", {good.begin(), good.begin() + kBitmap + 40 + 64 + 10}, Failure::Kind::kDamaged,
       "is damaged: image 1 ends before its last pixel row"},
      {"cut in its mask", {good.begin(), good.end() - 1}, Failure::Kind::kDamaged,
       "is damaged: image 1 ends before its AND mask"},
      {"a PNG entry cut short", BuildIco({IcoImage{8, 8, 32, {}, {}, {}, {}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}}}),
       Failure::Kind::kDamaged, "is damaged: image 1 is a PNG image without a header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory must still read and list the image, even when its offset is wrong; the failure
    // comes from decoding that entry. One bad image thus need not hide the others in a file.
    const auto entries = Expect(imageio::ReadIcoDirectory(c.file));
    ASSERT_EQ(entries.size(), 1u);
    const auto result = imageio::DecodeIcoEntry(c.file, entries[0]);
    ASSERT_TRUE(std::holds_alternative<Failure>(result));
    EXPECT_EQ(std::get<Failure>(result).kind, c.kind);
    EXPECT_EQ(std::get<Failure>(result).reason, c.reason);
  }
  // A directory cut short, and a picture over the limit.
  EXPECT_TRUE(std::holds_alternative<Failure>(imageio::ReadIcoDirectory({good.begin(), good.begin() + 12})));
  const auto entries = Expect(imageio::ReadIcoDirectory(good));
  // The intact 8 x 8 image with a limit of 7, so the refusal can only come from the size.
  const auto large = imageio::DecodeIcoEntry(good, entries[0], 7);
  ASSERT_TRUE(std::holds_alternative<Failure>(large));
  EXPECT_EQ(std::get<Failure>(large).kind, Failure::Kind::kTooLarge);
  // What Identify takes.
  EXPECT_EQ(imageio::Identify(good), imageio::Format::kIco);
  // Bytes 2 and 3 hold the file's type, where 1 is an icon and 2 a cursor; bytes 4 and 5 hold the
  // number of images.
  EXPECT_EQ(imageio::Identify(patched(2, {2, 0})), imageio::Format::kUnknown) << "a cursor file";
  EXPECT_EQ(imageio::Identify(patched(4, {0, 0})), imageio::Format::kUnknown) << "no images";
  // The signature alone is enough to be identified as PNG, though DecodePng refuses the same eight
  // bytes as damaged.
  EXPECT_EQ(imageio::Identify(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), imageio::Format::kPng);
}

TEST(IcoEncoder, ReadsBackWithItsMaskAndPalette) {
  // The widths differ in how they fill a row: 32 pixels fill a 4-byte mask row exactly, 40 and 16
  // need padding there, and 7 also leaves half a byte over in the 4-bit pixels.
  for (const auto& [width, height] : {std::pair{40, 40}, {16, 16}, {32, 32}, {7, 3}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    imageio::Ico4Image image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < 16; ++i) image.palette[i] = {std::uint8_t(i * 16), std::uint8_t(255 - i), std::uint8_t(i * 3)};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Both lists are filled row by row from the top, so pixel (x, y) is at y * width + x in
        // each.
        image.index.push_back(static_cast<std::uint8_t>((x + 2 * y) % 16));
        image.transparent.push_back(MaskAt(x, y));
      }
    }
    const std::vector<std::uint8_t> file = imageio::EncodeIco4(image);
    const auto entries = Expect(imageio::ReadIcoDirectory(file));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bitsPerPixel, 4);
    // The 22 bytes are the header and one directory entry; the image must account for all the
    // rest, with nothing after it.
    EXPECT_EQ(entries[0].size + 22, file.size());
    const Picture picture = Expect(imageio::DecodeIcoEntry(file, entries[0]));
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool masked = MaskAt(x, y);
        // A transparent pixel reads back as palette entry 0, whatever index it was given. Pixel
        // (2, 1) has index 4 but is masked, so (0, 255, 0) with alpha 0 is expected.
        const imageio::Rgb8 c = image.palette[masked ? 0 : (x + 2 * y) % 16];
        ASSERT_EQ(PixelOf(picture, x, y), (Rgba{c.red, c.green, c.blue, masked ? 0 : 255})) << x << ", " << y;
      }
    }
  }
}

TEST(IcoEncoder, ThirtyTwoBitBitmapsAndPngFilesReadBackInTheirOrder) {
  imageio::Ico4Image classic;
  classic.width = 3;
  classic.height = 2;
  classic.index.assign(6, 5);
  classic.transparent.assign(6, false);
  // The hashed bytes include alpha, so these pictures have pixels of many opacities and a round
  // trip must keep all four channels.
  const auto picture = [](int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) p.rgba.push_back(static_cast<std::uint8_t>(Hash(x, y, c)));
      }
    }
    return p;
  };
  const imageio::IcoImage images[] = {classic, imageio::Ico32Image{picture(19, 11), false},
                                      imageio::Ico32Image{picture(256, 256), true}, imageio::Ico32Image{picture(7, 5), false}};
  const auto file = imageio::EncodeIco(images);
  ASSERT_TRUE(file);
  const auto entries = Expect(imageio::ReadIcoDirectory(*file));
  ASSERT_EQ(entries.size(), 4u);
  // 256 is the largest side an icon entry can state: its width is one byte, in which 0 stands for
  // 256.
  const int widths[] = {3, 19, 256, 7};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].width, widths[i]);
    EXPECT_EQ(entries[i].bitsPerPixel, i == 0 ? 4 : 32);
    EXPECT_EQ(entries[i].png, i == 2);
    // Reads the colour count straight from the directory entry: 16 for the palette image, and 0
    // where there is no palette.
    EXPECT_EQ((*file)[6 + 16 * i + 2], i == 0 ? 16 : 0) << "colours";
    // The first image is an Ico4Image, for which the std::get below would throw.
    if (i == 0) continue;
    const Picture want = std::get<imageio::Ico32Image>(images[i]).picture;
    EXPECT_EQ(Expect(imageio::DecodeIcoEntry(*file, entries[i])).rgba, want.rgba);
  }
  // The first image's bytes right after the directory, then the PNG file's,
  // then the other bitmaps' in their order.
  EXPECT_EQ(entries[0].offset, 6u + 4 * 16);
  EXPECT_EQ(entries[2].offset, entries[0].offset + entries[0].size);
  EXPECT_EQ(entries[1].offset, entries[2].offset + entries[2].size);
  EXPECT_EQ(entries[3].offset, entries[1].offset + entries[1].size);
  // Together with the offsets above, this shows that the images fill the file after the directory
  // without gaps or overlaps.
  EXPECT_EQ(entries[3].offset + entries[3].size, file->size());

  // When the first image is the largest bitmap (pixels times bits), the PNG
  // file's bytes come before it.
  imageio::Ico4Image large = classic;
  large.width = large.height = 40;
  large.index.assign(1600, 5);
  large.transparent.assign(1600, false);
  // Counted in pixels times bits, the first image has 40 * 40 * 4 = 6400 and the 2 x 2 bitmap 128.
  // The PNG picture would have 16 * 16 * 32 = 8192, but it is no bitmap and does not compete. In
  // the set before, the first image had only 24 against 6688 for the 19 x 11 one.
  const imageio::IcoImage largestFirst[] = {large, imageio::Ico32Image{picture(2, 2), false},
                                            imageio::Ico32Image{picture(16, 16), true}};
  const auto second = imageio::EncodeIco(largestFirst);
  ASSERT_TRUE(second);
  const auto moved = Expect(imageio::ReadIcoDirectory(*second));
  ASSERT_EQ(moved.size(), 3u);
  // The directory keeps the order given, so the PNG file is still entry 2; only its bytes move to
  // the front, right after the 54 bytes of header and directory.
  EXPECT_EQ(moved[2].offset, 6u + 3 * 16);
  EXPECT_EQ(moved[0].offset, moved[2].offset + moved[2].size);
  EXPECT_EQ(moved[1].offset, moved[0].offset + moved[0].size);
}

}  // namespace
