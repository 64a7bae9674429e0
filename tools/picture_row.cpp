// Puts PNG pictures side by side, each enlarged by its own whole factor
// (nearest neighbour), over a light background, for the README.
// Usage: picture_row OUT.png IN.png:FACTOR ...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "fileio/safe_writer.h"
#include "imageio/png_reader.h"
#include "imageio/png_writer.h"

namespace {

// Pixels left and right of each picture, shared between neighbours, and above and below the row.
constexpr int kGap = 16;
constexpr int kMaxFactor = 64;
constexpr std::uint8_t kBackground = 0xE8;

}  // namespace

int main(int argc, char** argv) {
  using namespace tesserak;
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_row OUT.png IN.png:FACTOR ...\n");
    return 2;
  }
  struct Input {
    imageio::Picture picture;
    int factor;
  };
  std::vector<Input> inputs;
  // Starts with the left gap; each picture adds its enlarged width and the gap after it. A 16 x 16
  // picture at factor 4 and a 32 x 32 one at factor 2 give 16 + 80 + 80 = 176 wide and 64 + 32 =
  // 96 high.
  int width = kGap, height = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The last colon counts, so a name may hold others: "a:b.png:4" is a:b.png at factor 4.
    // Without a colon the whole argument is the name and the factor is 1.
    const std::size_t colon = arg.rfind(':');
    const std::string name = arg.substr(0, colon);
    const std::optional<int> factor =
        colon == std::string::npos ? 1 : cli::ParseNumber(arg.substr(colon + 1), 1, kMaxFactor);
    if (!factor) {
      std::fprintf(stderr, "picture_row: the factor of %s is not a whole number from 1 to %d\n", arg.c_str(),
                   kMaxFactor);
      return 2;
    }
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto decoded = imageio::DecodePng(bytes);
    if (!std::holds_alternative<imageio::Picture>(decoded)) {
      std::fprintf(stderr, "picture_row: cannot read %s\n", name.c_str());
      return 1;
    }
    inputs.push_back({std::move(std::get<imageio::Picture>(decoded)), *factor});
    // The picture has been moved into inputs, so its size must be read from there and no longer
    // from decoded.
    width += inputs.back().picture.width * *factor + kGap;
    height = std::max(height, inputs.back().picture.height * *factor);
  }
  height += 2 * kGap;

  imageio::RgbImage row{width, height, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, kBackground)};
  int left = kGap;
  for (const Input& input : inputs) {
    for (int y = 0; y < input.picture.height * input.factor; ++y) {
      for (int x = 0; x < input.picture.width * input.factor; ++x) {
        // Whole division repeats each source pixel: at factor 3, x from 0 to 2 all read column 0.
        const std::uint8_t* p = input.picture.at(x / input.factor, y / input.factor);
        // Pictures line up at the top; below a shorter one the background stays.
        std::uint8_t* out = &row.pixels[(static_cast<std::size_t>(y + kGap) * width + left + x) * 3];
        // Mixes by alpha over the background, and the 127 rounds to nearest. Alpha 255 keeps the
        // colour and alpha 0 gives the background; black at alpha 128 gives (232 * 127 + 127) /
        // 255 = 116.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((p[c] * p[3] + kBackground * (255 - p[3]) + 127) / 255);
      }
    }
    left += input.picture.width * input.factor + kGap;
  }
  const auto png = imageio::EncodePng(row);
  if (!png || !fileio::WriteFileSafely(argv[1], *png).ok) {
    std::fprintf(stderr, "picture_row: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
