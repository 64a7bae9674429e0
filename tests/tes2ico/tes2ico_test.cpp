// tes2ico: the Windows icon it writes, read back by our reader and by
// ico2tes's whole run; its failures and exit codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "ico2tes/ico2tes.h"
#include "imageio/ico_reader.h"
#include "tes2ico/tes2ico.h"
#include "tests/support/ico_pictures.h"
#include "tests/support/tool_checks.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

using tes2ico::RunTes2ico;

// Runs tes2ico in-process on icons written to a temporary folder, then reads the .ico back and
// compares its pixels with what the cells should give. The helper here hands the arguments and a
// set of file operations to RunTool, whose result carries the exit code and the two output texts.
// Expected pixels come from models such as ScaledPixel and ReducedBlockPixel, so the tests are
// only as good as those models, and the margins of one are checked against fixed numbers. The last
// two tests turn to error messages and exit codes, ending with the built program itself.
RunResult Tes2ico(const std::vector<std::string>& args, fileio::FileOps& ops = fileio::SystemFileOps()) {
  return RunTool(tes2ico::RunTes2ico, args, ops);
}

// The classic image: the first of every file, the only one with --classic.
TEST(Tes2ico, TheClassicImageReadsBackInTheStandardColoursWithTheBackColourTransparent) {
  TempFolder dir;
  const iconfile::IconCells cells = PatternCells();
  // With back colour 0 a black cell turns transparent. With 7 or 13 a black cell is painted and
  // has to stay opaque, although its red, green and blue are the same as a transparent pixel's.
  for (const std::int16_t back : {std::int16_t{0}, std::int16_t{7}, std::int16_t{13}}) {
    WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));
    struct Case {
      int width, height;
      bool classic;
    };
    // The area 5x12 has rows that need padding: 5 pixels of 4 bits take 20 bits of a row that is
    // filled up to 32. Its unequal sides also show up a swap of width and height.
    for (const auto& [width, height, classic] : {Case{40, 40, false}, Case{40, 40, true}, Case{32, 32, false},
                                                 Case{16, 16, true}, Case{5, 12, false}, Case{5, 12, true}}) {
      SCOPED_TRACE("back " + std::to_string(back) + ", area " + std::to_string(width) + "x" + std::to_string(height) +
                   (classic ? ", --classic" : ""));
      std::vector<std::string> args = {dir / "icon.TES", dir / "icon.ico"};
      // The 40x40 cases run without --area, so they check as well that the whole icon is the
      // default.
      if (width != 40) args.insert(args.end(), {"--area", std::to_string(width) + "x" + std::to_string(height)});
      if (classic) args.push_back("--classic");
      const RunResult run = Tes2ico(args);
      ASSERT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.out + run.err, "");

      const std::vector<std::uint8_t> file = ReadBytes(dir / "icon.ico");
      const auto directory = imageio::ReadIcoDirectory(file);
      ASSERT_TRUE(std::holds_alternative<std::vector<imageio::IcoEntry>>(directory));
      const auto& entries = std::get<std::vector<imageio::IcoEntry>>(directory);
      // Without options the five sides 16, 24, 32, 48 and 256 follow the classic image, which
      // makes six.
      ASSERT_EQ(entries.size(), classic ? 1u : 6u);
      EXPECT_EQ(entries[0].bitsPerPixel, 4);
      const auto decoded = imageio::DecodeIcoEntry(file, entries[0]);
      ASSERT_TRUE(std::holds_alternative<imageio::Picture>(decoded));
      const imageio::Picture& picture = std::get<imageio::Picture>(decoded);
      ASSERT_EQ(picture.width, width);
      ASSERT_EQ(picture.height, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Cells are indexed by column and then row. The same x and y serve for the picture
          // because the area is taken from the icon's top left corner and the classic image has no
          // margin.
          const int colour = cells[x][y];
          const std::uint8_t* p = picture.at(x, y);
          if (colour == back) {
            ASSERT_EQ(p[3], 0) << x << ", " << y;
            ASSERT_EQ(p[0] + p[1] + p[2], 0) << "transparent pixels are black, so that they show the background";
          } else {
            ASSERT_EQ(PixelAt(picture, x, y), WindowsPixel(colour)) << "colour " << colour;
          }
        }
      }

      // ico2tes gives back every painted cell; the back colour's become 0.
      // It asks which image to take from a file of several.
      std::istringstream in;
      std::ostringstream out;
      std::vector<std::string> convert = {dir / "icon.ico"};
      if (!classic) convert.push_back("1");
      // No output name is given, so the converter writes icon.TES beside icon.ico, in place of the
      // icon this test started from.
      ASSERT_EQ(ico2tes::RunConverter(convert, in, out), ico2tes::kExitConverted) << out.str();
      const iconfile::ParseResult again = iconfile::Parse(ReadBytes(dir / "icon.TES"));
      ASSERT_TRUE(again.ok());
      for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
          // Three kinds of cell come back as 0: those outside the area, those of the back colour,
          // and painted black ones. With back colour 7 and area 5x12, cell (2, 3) keeps its colour
          // unless that is 7, while cell (5, 0) is 0 whatever it held.
          const bool painted = x < width && y < height && cells[x][y] != back;
          ASSERT_EQ(again.image.cells[x][y], painted ? cells[x][y] : 0) << x << ", " << y;
        }
      }
      // The next case needs the full pattern again: in the converted icon the cells outside the
      // last area and those of the back colour are all 0.
      WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));  // ico2tes wrote over it
    }
  }
  // An ending of .TES is replaced and the folder kept; a name without an ending gets .ico added.
  EXPECT_EQ(tes2ico::DefaultOutputName("icons/disk.TES"), "icons/disk.ico");
  EXPECT_EQ(tes2ico::DefaultOutputName("FOLDER"), "FOLDER.ico");
}

// The 64-bit FNV-1a hash: each byte is mixed in by exclusive or before the multiplication, and the
// product wraps modulo 2 to the 64th, which unsigned arithmetic guarantees. The hashes expected
// below hold only for this order of steps.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

TEST(Tes2ico, TheClassicImageIsByteForByteWhatTes2icoWroteBeforeTheOtherSizes) {
  TempFolder dir;
  WriteBytes(dir / "icon.TES", iconfile::Serialize(7, PatternCells()));
  struct Case {
    std::string area;
    // The size can be worked out: 22 bytes of file header and directory entry, 40 of bitmap
    // header, 64 of palette, then the rows. For 40x40 the colour rows take 40 x 20 bytes and the
    // mask 40 x 8, in all 1246. For 5x12 both take 12 x 4, in all 222.
    std::size_t size;
    std::uint64_t hash;  // of the file of one image written before the other sizes came
  };
  for (const Case& c : {Case{"40x40", 1246, 0x2bf9e8e5cabc33e4u}, Case{"5x12", 222, 0xc6361a42f90e73eeu}}) {
    SCOPED_TRACE(c.area);
    ASSERT_EQ(Tes2ico({dir / "icon.TES", dir / "classic.ico", "--classic", "--area", c.area}).code, 0);
    const std::vector<std::uint8_t> classic = ReadBytes(dir / "classic.ico");
    EXPECT_EQ(classic.size(), c.size);
    EXPECT_EQ(Fnv1a(classic), c.hash);

    // The first image of the full file: the same directory entry but for
    // its offset, the same bytes.
    ASSERT_EQ(Tes2ico({dir / "icon.TES", dir / "full.ico", "--area", c.area}).code, 0);
    const std::vector<std::uint8_t> full = ReadBytes(dir / "full.ico");
    ASSERT_GT(full.size(), classic.size());
    // The entry fills bytes 6 to 21. The comparison stops before byte 18, where the four bytes of
    // the image's offset begin; that offset differs because the full file has more entries in
    // front of the image data.
    EXPECT_TRUE(std::equal(classic.begin() + 6, classic.begin() + 18, full.begin() + 6)) << "the directory entry";
    // The offset is stored with its lowest byte first. The top byte is widened before its shift,
    // since shifting it by 24 as an int could reach the sign bit.
    const std::size_t offset = full[18] | full[19] << 8 | full[20] << 16 | std::size_t{full[21]} << 24;
    // In the classic file the image is everything after the first 22 bytes. This check keeps the
    // comparison below from running past the end of the full file.
    ASSERT_LE(offset + classic.size() - 22, full.size());
    EXPECT_TRUE(std::equal(classic.begin() + 22, classic.end(), full.begin() + static_cast<std::ptrdiff_t>(offset)));
  }
}

TEST(Tes2ico, EachSizeHoldsTheIconAtTheLargestWholeScaleCentredOnTransparency) {
  TempFolder dir;
  for (const std::int16_t back : {std::int16_t{0}, std::int16_t{9}}) {
    for (const bool blocks : {false, true}) {
      SCOPED_TRACE("back " + std::to_string(back) + (blocks ? ", blocks" : ", random"));
      // Random cells test the enlarged images exactly. For sides below 40 the pixels are compared
      // only with the block icon, which has a model of its own for reduction; a random icon's
      // reduced images are checked for size, depth and mask alone.
      const iconfile::IconImage icon = blocks ? BlockIcon(back + 1u, back) : RandomIcon(back + 7u, back);
      WriteBytes(dir / "icon.TES", iconfile::Serialize(icon.backColour, icon.cells));
      ASSERT_EQ(Tes2ico({dir / "icon.TES", dir / "icon.ico"}).code, 0);
      const std::vector<std::uint8_t> file = ReadBytes(dir / "icon.ico");
      const auto images = ReadIcoImages(file);
      ASSERT_EQ(images.entries.size(), 6u);
      // The classic image comes first with the side of the area, here 40, and the others follow in
      // ascending order.
      const int sides[] = {40, 16, 24, 32, 48, 256};
      for (std::size_t i = 0; i < 6; ++i) {
        const imageio::IcoEntry& entry = images.entries[i];
        const imageio::Picture& picture = images.pictures[i];
        const int side = sides[i];
        SCOPED_TRACE("image " + std::to_string(i + 1));
        ASSERT_EQ(entry.width, side);
        ASSERT_EQ(picture.width, side);
        ASSERT_EQ(picture.height, side);
        EXPECT_EQ(entry.bitsPerPixel, i == 0 ? 4 : 32);
        EXPECT_EQ(entry.png, side == 256);
        if (i == 0) continue;  // the classic image has a test of its own
        for (int y = 0; y < side; ++y) {
          for (int x = 0; x < side; ++x) {
            const auto got = PixelAt(picture, x, y);
            // From 40 pixels up every cell fits at a whole scale: 48 / 40 gives 1 and 256 / 40
            // gives 6. Sides 16, 24 and 32 are too small for that and have to merge cells.
            if (side >= 40) {
              ASSERT_EQ(got, ScaledPixel(icon, 40, 40, side, x, y)) << x << ", " << y;
            } else if (blocks) {
              ASSERT_EQ(got, ReducedBlockPixel(icon, side, x, y)) << x << ", " << y;
            }
          }
        }
        // The image of 256 is left out because it is stored as a PNG, which has no AND mask.
        if (side < 256) {
          // The AND mask of a 32-bit bitmap is set where alpha is below 128.
          const std::size_t stride = (side + 31) / 32 * 4;
          // The mask follows the 40-byte header and four bytes for each pixel; at 32 bits there is
          // no palette between them. For side 16 it starts 40 + 1024 = 1064 bytes into the image.
          // Its rows are padded to whole groups of four bytes, so side 24 has a stride of 4 and
          // side 48 one of 8.
          const std::size_t mask = entry.offset + 40 + std::size_t{4} * side * side;
          for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
              // Bitmap rows are stored from the bottom up, and the leftmost pixel is the highest
              // bit of its byte. Pixel x = 10 is therefore bit 5 of the row's second byte, and y =
              // 0 is read from the last row.
              const bool set = (file[mask + stride * (side - 1 - y) + x / 8] >> (7 - x % 8)) & 1;
              ASSERT_EQ(set, PixelAt(picture, x, y)[3] < 128) << x << ", " << y;
            }
          }
        }
      }
    }
  }
  // The margins: 8 pixels of transparency around the 256 image's 6 x 6
  // cells, 4 around the 48 image's cells.
  const iconfile::IconImage opaque = OpaqueIcon(3);
  // These lines test the model, not the tool. At scale 6 the cells cover 240 of 256 pixels, which
  // leaves 16 to share: pixels 8 to 247 are painted. At scale 1 in 48 the painted pixels are 4 to
  // 43.
  EXPECT_EQ(ScaledPixel(opaque, 40, 40, 256, 7, 100), kClear);
  EXPECT_NE(ScaledPixel(opaque, 40, 40, 256, 8, 100), kClear);
  EXPECT_NE(ScaledPixel(opaque, 40, 40, 256, 247, 247), kClear);
  EXPECT_EQ(ScaledPixel(opaque, 40, 40, 256, 248, 100), kClear);
  EXPECT_EQ(ScaledPixel(opaque, 40, 40, 48, 3, 3), kClear);
  EXPECT_NE(ScaledPixel(opaque, 40, 40, 48, 4, 4), kClear);
  EXPECT_NE(ScaledPixel(opaque, 40, 40, 48, 43, 43), kClear);
  EXPECT_EQ(ScaledPixel(opaque, 40, 40, 48, 44, 43), kClear);
}

TEST(Tes2ico, SizesClassicAndAreaChooseTheImages) {
  TempFolder dir;
  const iconfile::IconImage icon = OpaqueIcon(11);  // so that the placement shows
  WriteBytes(dir / "icon.TES", iconfile::Serialize(icon.backColour, icon.cells));
  struct Case {
    std::vector<std::string> options;
    int width, height;        // the area
    std::vector<int> sides;   // after the classic image
  };
  // The sides expected are sorted and free of repeats, whatever the order given. For an odd margin
  // take side 57: 40 cells at scale 1 leave 17 pixels, 8 on the left and 9 on the right. Area 5x12
  // in side 13 leaves one spare row, which goes below.
  const Case cases[] = {
      {{"--sizes", "16,32,256"}, 40, 40, {16, 32, 256}},
      {{"--sizes=256,16,16"}, 40, 40, {16, 256}},  // in order, each once
      {{"--sizes", "40,57,100"}, 40, 40, {40, 57, 100}},  // odd margins: the extra pixel right and below
      {{"--sizes", "1"}, 40, 40, {1}},
      {{"--classic"}, 40, 40, {}},
      {{"--area", "32x32"}, 32, 32, {16, 24, 32, 48, 256}},  // 1x into 32 and 48, 8x into 256
      {{"--area", "5x12", "--sizes", "48,24,13"}, 5, 12, {13, 24, 48}},
      {{"--area", "40x20", "--sizes", "16"}, 40, 20, {16}},  // reduced to 16 x 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const std::vector<std::string> args = WithOptions({dir / "icon.TES", dir / "icon.ico"}, c.options);
    const RunResult run = Tes2ico(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto images = ReadIcoImages(ReadBytes(dir / "icon.ico"));
    // The one added is the classic image, which is written whatever --sizes says. With --classic
    // the list of sides is empty and the loop below does not run.
    ASSERT_EQ(images.entries.size(), c.sides.size() + 1);
    EXPECT_EQ(images.pictures[0].width, c.width);
    EXPECT_EQ(images.pictures[0].height, c.height);
    for (std::size_t i = 0; i < c.sides.size(); ++i) {
      const int side = c.sides[i];
      const imageio::Picture& picture = images.pictures[i + 1];
      SCOPED_TRACE(side);
      ASSERT_EQ(picture.width, side);
      ASSERT_EQ(picture.height, side);
      EXPECT_EQ(images.entries[i + 1].png, side == 256);
      // The longer side of the area decides. Area 5x12 still fits side 13 at scale 1, while 40x20
      // has to shrink for side 16 although its height alone would nearly fit.
      const bool reduced = side < std::max(c.width, c.height);
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          if (!reduced) {
            // Reduced images of a square area get no pixel check here; the test before this one
            // compares them. For 40x20 in 16 the height is 20 x 16 / 40 = 8, so rows 4 to 11 are
            // opaque.
            ASSERT_EQ(PixelAt(picture, x, y), ScaledPixel(icon, c.width, c.height, side, x, y)) << x << ", " << y;
          } else if (c.width != c.height) {
            // The shape is kept: 40 x 20 cells become 16 x 8 pixels, centred.
            ASSERT_EQ(PixelAt(picture, x, y)[3], y >= 4 && y < 12 ? 255 : 0) << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST(Tes2ico, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const std::vector<std::uint8_t> good = WriteIconsForFailures(dir);
  fs::create_directory(dir / "folder.tes");
  fs::create_directory(dir / "folder.ico");
  // A valid icon with filler after it, one byte over the limit, so that its size is the only thing
  // wrong with it.
  std::vector<std::uint8_t> large = good;
  large.resize(iconfile::kMaxIconFileSize + 1, 'x');
  WriteBytes(dir / "large.tes", large);
  // Writing through this link would overwrite good.tes, the input it is paired with below.
  fs::create_symlink(dir / "good.tes", dir / "link.ico");
  const std::string kept = WriteKeptFile(dir, "kept.ico");

  const std::string d = dir / "";
  // Exit code 1 stands for an input that cannot be opened, 2 for one that is not a sound icon, 3
  // for an output that cannot be written and 4 for a wrong command line. Where a message recurs,
  // only the part that changes is given, such as "not '257'". The names in the cases of code 4
  // have no folder and need not exist, as the command line is judged before a file is opened.
  const FailureCase cases[] = {
      {{d + "none.tes", kept}, 1, "cannot open " + d + "none.tes: No such file or directory"},
      {{d + "folder.tes", kept}, 1, "cannot open " + d + "folder.tes: it is a folder"},
      {{"/dev/null", kept}, 2, "/dev/null is damaged: not a regular file or a pipe"},
      {{d + "large.tes", kept}, 2, d + "large.tes is damaged: larger than 1 MiB"},
      {{d + "empty.tes", kept}, 2, d + "empty.tes is not a Tesserak icon file (no icon file signature line)"},
      {{d + "short.tes", kept}, 2, d + "short.tes is damaged: the file ends before its last cell"},
      {{d + "range.tes", kept}, 2, d + "range.tes is damaged: it holds a colour outside 0-15"},
      {{d + "good.tes", d + "no/such/folder.ico"}, 3, "cannot write " + d + "no/such/folder.ico: No such file or directory"},
      {{d + "good.tes", d + "link.ico"}, 3, "cannot write " + d + "link.ico: it is the icon file itself"},
      {{d + "good.tes", d + "folder.ico"}, 3, "cannot write " + d + "folder.ico: it is a folder (-o "},
      {{}, 4, "no icon file given (usage: tes2ico [OPTION]... ICON.TES [OUT.ico], or tes2ico [OPTION]... ICON.TES...)"},
      {{"a.tes", "b.tes", "c.ico"}, 4, "an output name ('c.ico') goes with one input only; -o DIR writes several into a folder"},
      {{"", "b.ico"}, 4, "the icon file name is empty"},
      {{"a.tes", "--area"}, 4, "--area needs a size such as 32x32"},
      {{"a.tes", "--area", "41x10"}, 4, "the area must be WxH with W and H from 1 to 40, not '41x10'"},
      {{"a.tes", "--area=16"}, 4, "not '16'"},
      {{"a.tes", "--area", "0x16"}, 4, "not '0x16'"},
      {{"a.tes", "--scale", "2"}, 4, "unknown option '--scale'"},
      {{"a.tes", "--sizes", "0"}, 4, "the sizes must be a list such as 16,32,256 of sides from 1 to 256, not '0'"},
      {{"a.tes", "--sizes", "257"}, 4, "not '257'"},
      {{"a.tes", "--sizes", ""}, 4, "not ''"},
      {{"a.tes", "--sizes", "16,,32"}, 4, "not '16,,32'"},
      {{"a.tes", "--sizes", "16,"}, 4, "not '16,'"},
      {{"a.tes", "--sizes", "16 32"}, 4, "not '16 32'"},
      {{"a.tes", "--sizes"}, 4, "--sizes needs a list such as 16,32,256"},
      {{"a.tes", "--classic", "--sizes", "16"}, 4, "--classic writes the 16-colour image alone: leave out --sizes"},
      {{"a.tes", "--classic=yes"}, 4, "--classic takes no value, not 'yes'"},
  };
  ExpectFailures(RunTes2ico, "tes2ico", cases, kept, dir);
  // Compared once more at the end because one of the cases aims its output at this file through
  // link.ico.
  EXPECT_EQ(ReadBytes(dir / "good.tes"), good);
  ExpectFullDiskFails(RunTes2ico, "tes2ico", dir / "good.tes", kept, dir);
}

TEST(Tes2ico, HelpAndVersionAndTheProgramsExitCodes) {
  ExpectHelpAndVersion(RunTes2ico, "tes2ico", "Usage: tes2ico [OPTION]... ICON.TES [OUT.ico]", "x.tes");

  TempFolder dir;
  // The name has a space and a letter outside ASCII, hence the single quotes in the command lines
  // below.
  const std::string name = dir / "Ikone grün.TES";
  WriteBytes(name, iconfile::Serialize(0, PatternCells()));
  const ProgramRun run(TES2ICO_PATH, dir / "err");
  EXPECT_EQ(run("'" + name + "' --area 32x32"), 0);
  EXPECT_TRUE(fs::exists(dir / "Ikone grün.ico"));
  EXPECT_EQ(run("'" + (dir / "none.TES") + "'"), 1);
  // The input here is the .ico written by the first run, so that run has to come first: without
  // the file the exit code would be 1.
  EXPECT_EQ(run("'" + (dir / "Ikone grün.ico") + "' '" + (dir / "x.ico") + "'"), 2);
  EXPECT_EQ(run("'" + name + "' '" + (dir / "none/x.ico") + "'"), 3);
  EXPECT_EQ(run(""), 4);
  run.expectHelpAndVersionOnAFullDiskFail();
}

}  // namespace
}  // namespace tesserak::testing
