// Writes the seed corpora of the fuzz targets: icon files, Windows icon files
// and PNG images in the shapes the tests use.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "iconfile/icon_codec.h"
#include "tes2ico/tes2ico.h"
#include "tests/support/ico_writer.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/imageio/png_maker.h"

namespace {

namespace fs = std::filesystem;
using tesserak::testing::BuildIco;
using tesserak::testing::IcoImage;
using Bytes = std::vector<std::uint8_t>;

// The folder must exist already, since an ofstream creates none; main makes the folders before it
// calls the writers.
void Put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An image whose pixels are palette indices below 16, so the pattern fits 4 bits; 8-bit images get
// a wider palette and pattern.
IcoImage Image(int width, int height, int bits) {
  IcoImage image{width, height, bits, {}, [](int x, int y) { return (x * 3 + y) % 16; }};
  if (bits <= 8) image.palette = tesserak::testing::StandardPalette();
  if (bits == 8) {
    // The first 16 entries stay standard and the rest are computed, the casts keeping the low
    // eight bits: entry 100 becomes {100, 188, 20, 0}, from 700 and 1300.
    image.palette.resize(256);
    for (int i = 16; i < 256; ++i) image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13), 0};
    // Replaces the 16-colour pattern so that the added entries are used too: x = 15, y = 0 gives
    // 255, and x = 15, y = 1 wraps from 260 to 4.
    image.pixel = [](int x, int y) { return (x * 17 + y * 5) % 256; };
  }
  return image;
}

// Cells of every colour for the icon file seeds.
tesserak::iconfile::IconCells SeedCells() {
  tesserak::iconfile::IconCells cells{};
  for (int x = 0; x < tesserak::iconfile::kIconSide; ++x) {
    // The remainder keeps the value a colour number from 0 to 15: x = 17, y = 2 gives 19, stored
    // as 3.
    for (int y = 0; y < tesserak::iconfile::kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>((x ^ y) % 16);
  }
  return cells;
}

// Icon files of both versions; the version 1 file's bytes.
Bytes WriteIconParserSeeds(const fs::path& root, const tesserak::iconfile::IconCells& cells) {
  Put(root / "icon_parser" / "seeds" / "v2.tes", tesserak::iconfile::Serialize(5, cells));
  // The version 1 file is put together by hand: its signature, three bytes taken from a blank
  // version 2 file, then 20 lines of 20 cell bytes, each ended by 13, 10.
  std::vector<std::uint8_t> v1(tesserak::iconfile::kSignatureV1.begin(), tesserak::iconfile::kSignatureV1.end());
  const auto v2 = tesserak::iconfile::Serialize(0, {});
  v1.insert(v1.end(), v2.begin() + 31, v2.begin() + 34);
  for (int x = 0; x < 20; ++x) {
    // Lines in the version 2 bytes start at offset 34 and lie 42 apart, and the first 20 bytes of
    // each are taken: x = 1 copies offsets 76 to 95.
    v1.insert(v1.end(), v2.begin() + 34 + 42 * x, v2.begin() + 34 + 42 * x + 20);
    v1.insert(v1.end(), {13, 10});
  }
  Put(root / "icon_parser" / "seeds" / "v1.tes", v1);

  return v1;
}

// Windows icon files for the decoder, the converter's whole run and the
// picture readers.
void WriteConverterSeeds(const fs::path& root) {
  // The order matters: three.ico is fetched below by its position, 4, so an entry put in front of
  // it would change the prompt and index seeds.
  const std::vector<std::pair<std::string, std::vector<IcoImage>>> icons = {
      {"16x16x4.ico", {Image(16, 16, 4)}},
      {"15x15x4.ico", {Image(15, 15, 4)}},
      {"20x20x8.ico", {Image(20, 20, 8)}},
      {"40x40x8.ico", {Image(40, 40, 8)}},
      {"three.ico", {Image(16, 16, 4), Image(32, 32, 8), Image(48, 48, 4)}},
      {"1bit.ico", {IcoImage{16, 16, 1, {{}, {255, 255, 255, 0}}, [](int x, int) { return x % 2; }}}},
  };
  // The converter's run: arguments and standard input in front of the file.
  const auto runSeed = [](int arguments, const std::string& index, const std::string& answers, const Bytes& ico) {
    // The fuzz target computes byte % 3 + 1, so one less than the wanted number is stored: 2
    // arguments are written as 1.
    Bytes out{static_cast<std::uint8_t>(arguments - 1)};
    // Both texts are written even when empty, because the target reads them whatever the argument
    // count. With one argument and no texts the file follows four zero bytes.
    tesserak::fuzzing::PutText(out, index);
    tesserak::fuzzing::PutLongText(out, answers);
    out.insert(out.end(), ico.begin(), ico.end());
    return out;
  };
  for (const auto& [name, images] : icons) {
    const auto bytes = BuildIco(images);
    Put(root / "ico_decoder" / "seeds" / name, bytes);
    Put(root / "ico2tes_run" / "seeds" / name, runSeed(1, "", "", bytes));
    Put(root / "picture_reader" / "seeds" / name, bytes);
  }
  const Bytes three = BuildIco(icons[4].second);
  // The answers are 308 bytes long, more than a one-byte length can hold; PutLongText stores the
  // length as 0x34, 0x01.
  Put(root / "ico2tes_run" / "seeds" / "three-prompt.ico", runSeed(1, "", "x\n 2\n" + std::string(300, '9') + "\n2\n", three));
  Put(root / "ico2tes_run" / "seeds" / "three-index.ico", runSeed(2, "$2", "", three));
  // With a count of 3 the target also adds an argument of its own after the index.
  Put(root / "ico2tes_run" / "seeds" / "three-extra.ico", runSeed(3, "+1", "", three));
}

void WriteTes2pngSeeds(const fs::path& root, const tesserak::iconfile::IconCells& cells, const Bytes& v1) {
  // tes2png: option arguments and the choice of names in front of the icon file.
  const auto pictureSeed = [](const std::vector<std::string>& options, int output, const Bytes& icon) {
    // The target takes this byte modulo 8, so a seed can carry at most seven options. An option
    // and its separate value count as two: "--scale", "3" adds 2.
    Bytes out{static_cast<std::uint8_t>(options.size())};
    for (const std::string& option : options) tesserak::fuzzing::PutText(out, option);
    out.push_back(static_cast<std::uint8_t>(output));
    out.insert(out.end(), icon.begin(), icon.end());
    return out;
  };
  const Bytes painted = tesserak::iconfile::Serialize(5, cells);
  Put(root / "tes2png" / "seeds" / "plain.tes", pictureSeed({}, 0, painted));
  Put(root / "tes2png" / "seeds" / "options.tes", pictureSeed({"--scale", "3", "--transparent", "--area=16x24"}, 1, painted));
  Put(root / "tes2png" / "seeds" / "v1.tes", pictureSeed({"--area", "20x20"}, 1, v1));
  // Output choice 2 names the icon file itself as the image; the target aborts if such a run
  // succeeds by writing over its input.
  Put(root / "tes2png" / "seeds" / "itself.tes", pictureSeed({"--scale=2"}, 2, painted));
  Put(root / "tes2png" / "seeds" / "help.tes", pictureSeed({"--help"}, 0, painted));
  Put(root / "tes2png" / "seeds" / "size.tes", pictureSeed({"--size", "100", "--area=24x16"}, 1, painted));
  Put(root / "tes2png" / "seeds" / "shrunk.tes", pictureSeed({"--size=13"}, 3, painted));
  // The value 4 sets bit 2 alone: the icon comes from standard input and no output name is given.
  // The 3 in the seed before it sends the image to standard output.
  Put(root / "tes2png" / "seeds" / "pipes.tes", pictureSeed({"--transparent"}, 4, painted));
}

void WritePictureReaderSeeds(const fs::path& root) {
  // png2tes's readers: PNG images of each colour type, alone and inside icon
  // files, and icon images of every bit depth with masks and alpha.
  using tesserak::testing::PngLayout;
  // The remainder keeps a sample within its bit depth: x = 3, y = 1 gives 24, which is 0 at depth
  // 1 and 8 at depth 4.
  const auto sample = [](int x, int y, int depth) { return static_cast<unsigned>((x * 7 + y * 3) % (1 << depth)); };
  struct Kind {
    const char* name;
    int colourType, depth;
    bool interlaced;
  };
  const Kind kinds[] = {{"grey1", PNG_COLOR_TYPE_GRAY, 1, false}, {"grey16", PNG_COLOR_TYPE_GRAY, 16, true},
                        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {"rgb8", PNG_COLOR_TYPE_RGB, 8, true},
                        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false}};
  // Holds the rgba16 PNG from the loop, to be embedded in depths.ico afterwards.
  std::vector<std::uint8_t> pngEntry;
  for (const Kind& kind : kinds) {
    PngLayout layout;
    layout.width = 24;
    layout.height = 20;
    layout.colourType = kind.colourType;
    layout.bitDepth = kind.depth;
    layout.interlaced = kind.interlaced;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
      // Sixteen entries cover each index a 4-bit sample can take; they run from {0, 255, 0} to
      // {240, 15, 75}.
      for (int i = 0; i < 16; ++i) layout.palette.push_back({png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)});
      // Fewer alphas than colours: in PNG, palette entries past the end of the alpha list are
      // opaque.
      layout.paletteAlpha = {0, 128, 255};
    }
    // Each channel of a pixel gets the same sample, alpha included. The captures by reference hold
    // because MakePng is called within the same pass of the loop.
    layout.samples = [&](int x, int y) {
      return std::vector<unsigned>(static_cast<std::size_t>(tesserak::testing::ChannelsOf(kind.colourType)), sample(x, y, kind.depth));
    };
    const auto png = tesserak::testing::MakePng(layout);
    Put(root / "picture_reader" / "seeds" / (std::string(kind.name) + ".png"), png);
    if (kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA) pngEntry = png;
  }
  const auto colour = [](int x, int y) {
    // The casts wrap, so the fourth byte climbs and restarts across a row: x = 12 gives 240 and x
    // = 13 gives 4.
    return tesserak::testing::Bgra{std::uint8_t(x * 9), std::uint8_t(y * 11), std::uint8_t(x ^ y), std::uint8_t(x * 20)};
  };
  const auto mask = [](int x, int y) { return (x + y) % 3 == 0; };
  // The size repeats the 24 by 20 of the PNG layout above, so the directory and the embedded image
  // agree.
  IcoImage png{24, 20, 32, {}, {}, {}, {}, pngEntry};
  IcoImage rgb{16, 16, 24, {}, {}, colour, mask, {}};
  IcoImage rgba{32, 32, 32, {}, {}, colour, mask, {}};
  IcoImage masked4 = Image(16, 16, 4);
  masked4.masked = mask;
  Put(root / "picture_reader" / "seeds" / "depths.ico", BuildIco({masked4, rgb, rgba, png}));
  Put(root / "picture_reader" / "seeds" / "large.ico", BuildIco({IcoImage{64, 48, 24, {}, {}, colour, mask, {}}}));
  // What tes2ico writes: every size, the larger ones centred on transparency.
  tesserak::iconfile::IconImage icon;
  icon.backColour = 7;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) icon.cells[x][y] = static_cast<std::int16_t>((x * 5 + y * 3) % 16);
  Put(root / "picture_reader" / "seeds" / "tes2ico.ico", *tesserak::tes2ico::EncodeIcon(icon, 40, 40, {16, 24, 32, 48, 64}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path root = argv[1];
  // These names must match the folders used in the Put calls. The seeds go into "seeds"; "found"
  // is left empty here.
  for (const char* target : {"icon_parser", "ico_decoder", "ico2tes_run", "tes2png", "picture_reader"}) {
    fs::create_directories(root / target / "seeds");
    fs::create_directories(root / target / "found");
  }

  const tesserak::iconfile::IconCells cells = SeedCells();
  // The version 1 bytes are kept because the tes2png seeds use them again.
  const Bytes v1 = WriteIconParserSeeds(root, cells);
  WriteConverterSeeds(root);
  WriteTes2pngSeeds(root, cells, v1);
  WritePictureReaderSeeds(root);
  return 0;
}
