/*
 * Reads a Windows icon file held in memory and reduces one of its images to the editor's 16 colour
 * numbers. Callers go from ReadIcoHeader to DescribeImage, whose result says where the bitmap
 * header lies, and pass that result to DecodeImage. Decoding works out a colour number for each
 * palette entry first and then only looks pixels up. The reads themselves are unchecked and rely
 * on a Holds test made beforehand over the whole range.
 */
#include "ico2tes/ico_decoder.h"

#include <array>

namespace tesserak::ico2tes {
namespace {

constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
constexpr std::uint64_t kBitmapHeaderSize = 40;
constexpr int kMaxSide = 40;

// Colour number -> red, green, blue levels on the 0..63 scale.
constexpr std::array<std::array<int, 3>, 16> kReductionTable = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 42, 0}, {42, 42, 42},
    {0, 0, 21}, {0, 0, 63}, {0, 42, 21}, {0, 42, 63}, {42, 0, 21}, {42, 0, 63}, {42, 42, 21}, {42, 42, 63},
}};

// Low byte first, so 28 00 in hexadecimal is 40. The caller must have made sure with Holds that
// both bytes exist.
std::uint16_t Read16(FileBytes file, std::uint64_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}
std::uint32_t Read32(FileBytes file, std::uint64_t at) {
  return static_cast<std::uint32_t>(file[at]) | (static_cast<std::uint32_t>(file[at + 1]) << 8) |
         (static_cast<std::uint32_t>(file[at + 2]) << 16) | (static_cast<std::uint32_t>(file[at + 3]) << 24);
}
// Comparing the size with what remains after at avoids the sum at + size, which could wrap. The
// first test must come first, as it keeps the subtraction from going below zero.
bool Holds(FileBytes file, std::uint64_t at, std::uint64_t size) { return at <= file.size() && size <= file.size() - at; }

int Side(std::uint8_t stored) { return stored == 0 ? 256 : stored; }

// The reduction table's level for one component at a quantised level: that
// level, lowered by 21 until the table's column holds it.
constexpr int TableLevel(int level, int column) {
  // Ends because each column contains 0 and the levels passed in are multiples of 21. The red and
  // green columns hold just 0 and 42, so 63 becomes 42 and 21 becomes 0; the blue column holds all
  // four levels and changes nothing.
  for (;;) {
    for (const auto& entry : kReductionTable) {
      if (entry[column] == level) return level;
    }
    level -= 21;
  }
}

// The colour for the quantised levels of red, green and blue (0 to 3 for 0,
// 21, 42 and 63): the one whose table levels are theirs, or 0.
constexpr auto kColourOfLevels = [] {
  std::array<std::array<std::array<std::int8_t, 4>, 4>, 4> colours{};
  for (int r = 0; r < 4; ++r) {
    for (int g = 0; g < 4; ++g) {
      for (int b = 0; b < 4; ++b) {
        // For r 3, g 1 and b 2 the levels 63, 21, 42 become 42, 0, 42, which is colour 5 in the
        // table.
        const std::array<int, 3> levels = {TableLevel(21 * r, 0), TableLevel(21 * g, 1), TableLevel(21 * b, 2)};
        for (std::size_t colour = 0; colour < kReductionTable.size(); ++colour) {
          if (kReductionTable[colour] == levels) {
            colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(g)][static_cast<std::size_t>(b)] =
                static_cast<std::int8_t>(colour);
            break;
          }
        }
      }
    }
  }
  return colours;
}();

}  // namespace

std::optional<IcoHeader> ReadIcoHeader(FileBytes file) {
  if (!Holds(file, 0, kHeaderSize)) return std::nullopt;
  return IcoHeader{Read16(file, 2), Read16(file, 4)};
}

std::optional<ImageDescription> DescribeImage(FileBytes file, std::uint32_t index) {
  if (index == 0) return std::nullopt;
  // Entries follow the header back to back, so image 3 starts at 6 + 16 * 2 = 38. The index is
  // held against the file's size here, not against the header's count.
  const std::uint64_t entry = kHeaderSize + kEntrySize * (static_cast<std::uint64_t>(index) - 1);
  if (!Holds(file, entry, kEntrySize)) return std::nullopt;
  ImageDescription image;
  image.width = file[entry];
  image.height = file[entry + 1];
  image.imageOffset = Read32(file, entry + 12);
  // The offset comes from the file and may point anywhere, so the bitmap header must be known to
  // fit before the bit count is read from it.
  if (!Holds(file, image.imageOffset, kBitmapHeaderSize)) return std::nullopt;
  image.bitCount = Read16(file, image.imageOffset + 14);
  return image;
}

// Side turns a stored 0 into 256, which is refused here, so DecodeImage can use the stored width
// and height as they are.
bool IsSupported(const ImageDescription& image) {
  return Side(image.width) <= kMaxSide && Side(image.height) <= kMaxSide &&
         (image.bitCount == 4 || image.bitCount == 8);
}

int QuantiseComponent(int v) {
  if (v >= 52) return 63;
  if (v >= 32) return 42;
  if (v >= 12) return 21;
  return 0;
}

// Dividing by 4 brings 8 bits down to the 0..63 scale, and dividing the level by 21 gives the
// table index 0..3. Red 255, green 128, blue 0 become 63, 32, 0, then indexes 3, 2, 0, and so
// colour 6.
int ColourFromRgb(int red, int green, int blue) {
  const auto level = [](int component) { return static_cast<std::size_t>(QuantiseComponent(component / 4) / 21); };
  return kColourOfLevels[level(red)][level(green)][level(blue)];
}

palette::DirectMap FindDirectMap(std::span<const std::uint8_t, 64> paletteBytes) {
  std::array<palette::Rgb, palette::kColours> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* entry = &paletteBytes[4 * i];
    entries[i] = {entry[2], entry[1], entry[0]};
  }
  return palette::FindDirectMap(entries);
}

std::optional<iconfile::IconCells> DecodeImage(FileBytes file, const ImageDescription& image) {
  // The loops below depend on this limit: a larger side would index outside the 40 x 40 cells.
  if (!IsSupported(image)) return std::nullopt;
  const int width = image.width;
  const int height = image.height;
  const int bits = image.bitCount;
  const std::uint64_t paletteOffset = static_cast<std::uint64_t>(image.imageOffset) + kBitmapHeaderSize;
  const std::uint64_t paletteSize = 4ULL << bits;
  // Rounds the row's bits up to whole 32-bit units: 33 pixels of 4 bits are 132 bits, which take 5
  // units or 20 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t pixelOffset = paletteOffset + paletteSize;
  // Covers the full palette and all rows at once, so the loops below need no checks of their own.
  if (!Holds(file, paletteOffset, paletteSize) || !Holds(file, pixelOffset, stride * height)) return std::nullopt;

  // The colour of every palette entry, found once.
  const std::uint8_t* paletteBytes = file.data() + paletteOffset;
  const std::size_t entries = std::size_t{1} << bits;
  std::array<std::int16_t, 256> colourOf{};
  // A recognised standard palette maps by entry number instead of by nearest level. An 8-bit
  // palette is not compared and goes through ColourFromRgb.
  const palette::DirectMap map =
      bits == 4 ? FindDirectMap(std::span<const std::uint8_t, 64>(paletteBytes, 64)) : palette::DirectMap::kNone;
  for (std::size_t index = 0; index < entries; ++index) {
    const std::uint8_t* entry = paletteBytes + 4 * index;
    colourOf[index] = static_cast<std::int16_t>(map == palette::DirectMap::kNone
                                                    ? ColourFromRgb(entry[2], entry[1], entry[0])
                                                    : palette::DirectMapColour(map, static_cast<int>(index)));
  }

  iconfile::IconCells cells{};
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* pixels = file.data() + pixelOffset + stride * row;
    const int y = height - 1 - row;  // rows are stored bottom first
    for (int x = 0; x < width; ++x) {
      // At 4 bits a byte holds two pixels, the left one in its high half: 5A in hexadecimal gives
      // index 5, then 10.
      const int index = bits == 8 ? pixels[x] : (x % 2 == 0 ? pixels[x / 2] >> 4 : pixels[x / 2] & 0x0F);
      cells[x][y] = colourOf[index];
    }
  }
  return cells;
}

}  // namespace tesserak::ico2tes
