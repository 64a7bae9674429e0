// Any bytes as png2tes reads them: a PNG image or every image of a Windows
// icon file is decoded when it can be, with the palette its pixels index, and
// the first picture becomes an icon with colour numbers only (one, so that an
// input stays quick), through its centred square too where it has one.
#include <algorithm>
#include <cstdlib>

#include "imageio/ico_reader.h"
#include "imageio/png_reader.h"
#include "png2tes/cells.h"
#include "png2tes/png2tes.h"

namespace {

// Smaller than the programs' limit, so that one input stays quick.
constexpr int kFuzzMaxSide = 512;

void CheckIcon(const tesserak::imageio::Picture& picture, const tesserak::png2tes::Options& options) {
  using namespace tesserak;
  if (picture.width < 1 || picture.height < 1 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
    std::abort();
  }
  const png2tes::Icon icon = png2tes::ConvertPicture(picture, options);
  if (icon.backColour < 0 || icon.backColour > 15) std::abort();
  for (const auto& column : icon.cells) {
    for (const std::int16_t cell : column) {
      if (cell < 0 || cell > 15) std::abort();
    }
  }
}

void Convert(tesserak::imageio::Picture picture, const std::vector<tesserak::imageio::Rgb8>& palette, bool dither) {
  using namespace tesserak;
  png2tes::RecolourStandardPalette(picture, palette);
  png2tes::Options options;
  options.dither = dither;
  CheckIcon(picture, options);
  if (const auto square = png2tes::CentredIcon(picture)) {
    if (square->width != square->height || square->width % iconfile::kIconSide != 0) std::abort();
    options.scale = square->width / iconfile::kIconSide;
    CheckIcon(*square, options);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak::imageio;
  const Bytes file(data, size);
  const bool dither = size % 2 == 1;
  switch (Identify(file)) {
    case Format::kPng: {
      const auto picture = DecodePng(file, kFuzzMaxSide);
      if (const auto* decoded = std::get_if<Picture>(&picture)) Convert(*decoded, ReadPngPalette(file), dither);
      break;
    }
    case Format::kIco: {
      const auto directory = ReadIcoDirectory(file);
      const auto* entries = std::get_if<std::vector<IcoEntry>>(&directory);
      if (!entries) break;
      bool converted = false;
      for (std::size_t i = 0; i < std::min<std::size_t>(entries->size(), 16); ++i) {
        const auto picture = DecodeIcoEntry(file, (*entries)[i], kFuzzMaxSide);
        const std::vector<Rgb8> palette = ReadIcoPalette(file, (*entries)[i]);
        if (const auto* decoded = std::get_if<Picture>(&picture); decoded && !converted) {
          Convert(*decoded, palette, dither);
          converted = true;
        }
      }
      break;
    }
    case Format::kUnknown:
      break;
  }
  return 0;
}
