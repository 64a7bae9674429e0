// tes2ico's icons read by programs we did not write: icoutils' icotool,
// ImageMagick, Python's PIL and gdk-pixbuf (through PyGObject), each image
// compared pixel for pixel with the icon.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "tests/support/ico_pictures.h"
#include "tests/support/png_decoder.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

// Debian's own, which has the packages scripts/deps.sh installs.
constexpr const char* kPython = "/usr/bin/python3";

struct Output {
  int code = -1;
  std::string text;
};

Output Capture(const std::string& command) {
  Output output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.text.append(buffer, n);
  const int status = ::pclose(pipe);
  output.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

constexpr int kSides[] = {40, 16, 24, 32, 48, 256};

// Two icons: one of random cells, for the exact scaling of the images from
// 40 pixels up, and one of 5 x 5 blocks, whose reductions are exact too.
struct Written {
  iconfile::IconImage icon;
  bool blocks;
  std::string ico;
};

class Tes2icoReaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>();
    written_ = {{RandomIcon(5, 6), false, *folder_ / "random.ico"},
                {BlockIcon(6, 0), true, *folder_ / "blocks.ico"}};
    for (const Written& w : written_) {
      const std::string tes = w.ico.substr(0, w.ico.size() - 4) + ".TES";
      WriteBytes(tes, iconfile::Serialize(w.icon.backColour, w.icon.cells));
      ASSERT_EQ(RunProgram(TES2ICO_PATH, Quoted(tes), ""), 0);
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // What image `index` (from 0) of the icon must hold at (x, y).
  static Rgba Expected(const Written& w, int index, int x, int y) {
    const int side = kSides[index];
    if (index == 0) {
      const int colour = w.icon.cells[x][y];
      return colour == w.icon.backColour ? kClear : WindowsPixel(colour);
    }
    if (side >= 40) return ScaledPixel(w.icon, 40, 40, side, x, y);
    return ReducedBlockPixel(w.icon, side, x, y);
  }

  // Compares 8-bit RGBA rows, top first, with the image; reductions only for
  // the block icon.
  static void ExpectPixels(const Written& w, int index, const std::vector<std::uint8_t>& rgba, int width, int height) {
    const int side = kSides[index];
    ASSERT_EQ(width, side);
    ASSERT_EQ(height, side);
    ASSERT_EQ(rgba.size(), std::size_t{4} * side * side);
    if (side < 40 && !w.blocks) return;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
        ASSERT_EQ((Rgba{p[0], p[1], p[2], p[3]}), Expected(w, index, x, y)) << "pixel " << x << ", " << y;
      }
    }
  }

  static std::string Folder(const std::string& name) { return *folder_ / name; }
  // A Python script, written to the folder as name, run on file with a
  // second argument.
  static Output RunScript(const std::string& name, const char* source, const std::string& file,
                          const std::string& second) {
    const std::string script = Folder(name);
    std::ofstream(script) << source;
    return Capture(std::string(kPython) + " " + Quoted(script) + " " + Quoted(file) + " " + Quoted(second));
  }

  static std::unique_ptr<TempFolder> folder_;
  static std::vector<Written> written_;
};

std::unique_ptr<TempFolder> Tes2icoReaders::folder_;
std::vector<Written> Tes2icoReaders::written_;

TEST_F(Tes2icoReaders, IcotoolListsEveryImageWithItsSizeAndDepthAndExtractsEach) {
  for (const Written& w : written_) {
    SCOPED_TRACE(w.ico);
    const Output list = Capture("icotool -l " + Quoted(w.ico));
    ASSERT_EQ(list.code, 0) << list.text;
    // icotool numbers the images in the order of their bytes, in which the
    // PNG one comes second (see EncodeIco).
    EXPECT_EQ(list.text,
              "--icon --index=1 --width=40 --height=40 --bit-depth=4 --palette-size=16\n"
              "--icon --index=2 --width=256 --height=256 --bit-depth=32 --palette-size=0\n"
              "--icon --index=3 --width=16 --height=16 --bit-depth=32 --palette-size=0\n"
              "--icon --index=4 --width=24 --height=24 --bit-depth=32 --palette-size=0\n"
              "--icon --index=5 --width=32 --height=32 --bit-depth=32 --palette-size=0\n"
              "--icon --index=6 --width=48 --height=48 --bit-depth=32 --palette-size=0\n");
    const Output file = Capture("file -b " + Quoted(w.ico));
    EXPECT_EQ(file.text.rfind("MS Windows icon resource - 6 icons, 40x40, 16 colors, 4 bits/pixel, 16x16, 32 bits/pixel", 0), 0u)
        << file.text;
    const std::string out = Folder(w.blocks ? "icotool-blocks" : "icotool-random");
    std::filesystem::create_directory(out);
    const Output extract = Capture("icotool -x -o " + Quoted(out) + " " + Quoted(w.ico));
    ASSERT_EQ(extract.code, 0) << extract.text;
    const std::string stem = w.blocks ? "blocks" : "random";
    for (int index = 0; index < 6; ++index) {
      const int side = kSides[index];
      const int number = index == 0 ? 1 : index == 5 ? 2 : index + 2;
      const std::string png = out + "/" + stem + "_" + std::to_string(number) + "_" + std::to_string(side) + "x" +
                              std::to_string(side) + "x" + (index == 0 ? "4" : "32") + ".png";
      SCOPED_TRACE(png);
      const auto image = DecodePng(ReadBytes(png));
      ASSERT_TRUE(image) << "icotool wrote no PNG";
      ASSERT_EQ(image->channels, 4);
      ExpectPixels(w, index, image->pixels, image->width, image->height);
    }
  }
}

TEST_F(Tes2icoReaders, ImageMagickIdentifiesAndReadsEveryImage) {
  for (const Written& w : written_) {
    SCOPED_TRACE(w.ico);
    const Output identify = Capture("identify -format '%p %m %wx%h\\n' " + Quoted(w.ico));
    ASSERT_EQ(identify.code, 0) << identify.text;
    EXPECT_EQ(identify.text, "0 ICO 40x40\n1 ICO 16x16\n2 ICO 24x24\n3 ICO 32x32\n4 ICO 48x48\n5 PNG 256x256\n");
    for (int index = 0; index < 6; ++index) {
      SCOPED_TRACE(index);
      const std::string raw = Folder("magick.rgba");
      const Output convert =
          Capture("convert " + Quoted(w.ico + "[" + std::to_string(index) + "]") + " -depth 8 " + Quoted("rgba:" + raw));
      ASSERT_EQ(convert.code, 0) << convert.text;
      ExpectPixels(w, index, ReadBytes(raw), kSides[index], kSides[index]);
    }
  }
}

// Each image by its size, as PIL sorts them: its size and its RGBA bytes.
constexpr const char* kPilScript = R"(import sys
from PIL import Image
icon = Image.open(sys.argv[1])
for i in range(len(icon.ico.entry)):
    frame = icon.ico.frame(i).convert("RGBA")
    with open("%s/pil-%d.rgba" % (sys.argv[2], frame.size[0]), "wb") as out:
        out.write(frame.tobytes())
    print(frame.size[0], frame.size[1])
)";

TEST_F(Tes2icoReaders, PilReadsEveryImage) {
  for (const Written& w : written_) {
    SCOPED_TRACE(w.ico);
    const Output run = RunScript("pil.py", kPilScript, w.ico, Folder(""));
    ASSERT_EQ(run.code, 0) << run.text;
    EXPECT_EQ(run.text, "256 256\n48 48\n40 40\n32 32\n24 24\n16 16\n");
    for (int index = 0; index < 6; ++index) {
      SCOPED_TRACE(kSides[index]);
      ExpectPixels(w, index, ReadBytes(Folder("pil-" + std::to_string(kSides[index]) + ".rgba")), kSides[index],
                   kSides[index]);
    }
  }
}

// The picture gdk-pixbuf loads from the file: its size, then its RGBA bytes.
constexpr const char* kPixbufScript = R"(import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
pixbuf = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
if not pixbuf.get_has_alpha() or pixbuf.get_n_channels() != 4:
    sys.exit("no alpha")
rows = pixbuf.get_pixels()
with open(sys.argv[2], "wb") as out:
    for y in range(pixbuf.get_height()):
        start = y * pixbuf.get_rowstride()
        out.write(rows[start:start + 4 * pixbuf.get_width()])
print(pixbuf.get_width(), pixbuf.get_height())
)";

TEST_F(Tes2icoReaders, GdkPixbufLoadsTheLargestBitmap) {
  for (const Written& w : written_) {
    SCOPED_TRACE(w.ico);
    const std::string raw = Folder("pixbuf.rgba");
    const Output run = RunScript("pixbuf.py", kPixbufScript, w.ico, raw);
    ASSERT_EQ(run.code, 0) << run.text;
    // Its icon loader passes over PNG-compressed images, so it takes the 48.
    EXPECT_EQ(run.text, "48 48\n");
    ExpectPixels(w, 4, ReadBytes(raw), 48, 48);
  }
  // With no other bitmap it takes the classic image, which lies after the
  // PNG file it has passed over.
  const Written& w = written_.front();
  const std::string only = Folder("only256.ico");
  ASSERT_EQ(RunProgram(TES2ICO_PATH, Quoted(Folder("random.TES")) + " " + Quoted(only) + " --sizes 256", ""), 0);
  const std::string raw = Folder("pixbuf.rgba");
  const Output run = RunScript("pixbuf.py", kPixbufScript, only, raw);
  ASSERT_EQ(run.code, 0) << run.text;
  EXPECT_EQ(run.text, "40 40\n");
  ExpectPixels(w, 0, ReadBytes(raw), 40, 40);
}

}  // namespace
}  // namespace tesserak::testing
