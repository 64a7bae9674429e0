// Writes the seed corpora of the fuzz targets: icon files and Windows icon
// files in the shapes the tests use.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ico_writer.h"
#include "icon_codec.h"

namespace {

namespace fs = std::filesystem;
using tesserak::testing::BuildIco;
using tesserak::testing::IcoImage;
using Bytes = std::vector<std::uint8_t>;

void Put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

IcoImage Image(int width, int height, int bits) {
  IcoImage image{width, height, bits, {}, [](int x, int y) { return (x * 3 + y) % 16; }};
  if (bits <= 8) image.palette = tesserak::testing::StandardPalette();
  if (bits == 8) {
    image.palette.resize(256);
    for (int i = 16; i < 256; ++i) image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13), 0};
    image.pixel = [](int x, int y) { return (x * 17 + y * 5) % 256; };
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path root = argv[1];
  for (const char* target : {"icon_parser", "ico_decoder", "converter_run", "tes2png"}) {
    fs::create_directories(root / target / "seeds");
    fs::create_directories(root / target / "found");
  }

  tesserak::iconfile::IconCells cells{};
  for (int x = 0; x < tesserak::iconfile::kIconSide; ++x) {
    for (int y = 0; y < tesserak::iconfile::kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>((x ^ y) % 16);
  }
  Put(root / "icon_parser" / "seeds" / "v2.tes", tesserak::iconfile::Serialize(5, cells));
  std::vector<std::uint8_t> v1(tesserak::iconfile::kSignatureV1.begin(), tesserak::iconfile::kSignatureV1.end());
  const auto v2 = tesserak::iconfile::Serialize(0, {});
  v1.insert(v1.end(), v2.begin() + 31, v2.begin() + 34);
  for (int x = 0; x < 20; ++x) {
    v1.insert(v1.end(), v2.begin() + 34 + 42 * x, v2.begin() + 34 + 42 * x + 20);
    v1.insert(v1.end(), {13, 10});
  }
  Put(root / "icon_parser" / "seeds" / "v1.tes", v1);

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
    Bytes out{static_cast<std::uint8_t>(arguments - 1)};
    tesserak::fuzzing::PutText(out, index);
    tesserak::fuzzing::PutLongText(out, answers);
    out.insert(out.end(), ico.begin(), ico.end());
    return out;
  };
  for (const auto& [name, images] : icons) {
    const auto bytes = BuildIco(images);
    Put(root / "ico_decoder" / "seeds" / name, bytes);
    Put(root / "converter_run" / "seeds" / name, runSeed(1, "", "", bytes));
  }
  const Bytes three = BuildIco(icons[4].second);
  Put(root / "converter_run" / "seeds" / "three-prompt.ico", runSeed(1, "", "x\n 2\n" + std::string(300, '9') + "\n2\n", three));
  Put(root / "converter_run" / "seeds" / "three-index.ico", runSeed(2, "$2", "", three));
  Put(root / "converter_run" / "seeds" / "three-extra.ico", runSeed(3, "+1", "", three));

  // tes2png: option arguments and the choice of names in front of the icon file.
  const auto pictureSeed = [](const std::vector<std::string>& options, int output, const Bytes& icon) {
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
  Put(root / "tes2png" / "seeds" / "itself.tes", pictureSeed({"--scale=2"}, 2, painted));
  Put(root / "tes2png" / "seeds" / "help.tes", pictureSeed({"--help"}, 0, painted));
  Put(root / "tes2png" / "seeds" / "size.tes", pictureSeed({"--size", "100", "--area=24x16"}, 1, painted));
  Put(root / "tes2png" / "seeds" / "shrunk.tes", pictureSeed({"--size=13"}, 3, painted));
  Put(root / "tes2png" / "seeds" / "pipes.tes", pictureSeed({"--transparent"}, 4, painted));
  return 0;
}
