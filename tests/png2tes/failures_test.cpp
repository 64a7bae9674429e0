// png2tes: every failure, help and version, and the program's exit codes.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/imageio/png_maker.h"
#include "tests/png2tes/pictures.h"
#include "tests/support/tool_checks.h"

namespace tesserak::testing {
namespace {

using png2tes::RunPng2tes;

TEST(Png2tes, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const auto png = [](int w, int h) { return MakeRgbaPng(w, h, [](int x, int) { return Colour(x % 16); }); };
  WriteBytes(dir / "good.png", png(8, 8));
  WriteBytes(dir / "big.png", png(64, 64));
  WriteBytes(dir / "odd.png", png(81, 80));
  WriteBytes(dir / "128.png", png(128, 128));
  auto cut = png(20, 20);
  // The closing IEND chunk takes 12 bytes, so the cut removes it and 18 bytes before it.
  cut.resize(cut.size() - 30);
  WriteBytes(dir / "cut.png", cut);
  auto huge = png(8, 8);
  // Keeps the 8-byte signature and the 25-byte IHDR chunk, with no image data at all.
  huge.resize(33);
  // Width and height are big-endian at bytes 16 and 20, and 0x4E20 is 20000. The chunk's checksum
  // is still that of the 8 x 8 picture, yet the row below expects code 5, so the size must be
  // reported ahead of any damage.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20, huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
  WriteBytes(dir / "huge.png", huge);
  {
    // Only the PNG signature is written. The inner block closes the stream, so these bytes are in
    // the file before it is resized.
    std::ofstream sparse(dir / "65MiB.png", std::ios::binary);
    sparse.write(reinterpret_cast<const char*>(huge.data()), 8);
  }
  // Growing the file fills it with zeros, which gives a size just past the 64 MiB limit without
  // writing that much data.
  fs::resize_file(dir / "65MiB.png", 65 * 1024 * 1024);
  WriteBytes(dir / "text.txt", {'h', 'e', 'l', 'l', 'o'});
  auto sixteen = BuildIco({Solid(16, 8, 1)});
  // The file header (6 bytes) and one directory entry (16) put the bitmap header at 22, and its
  // bit count lies 14 bytes in. The directory entry is not changed, so the depth has to come from
  // the bitmap header.
  sixteen[22 + 14] = 16;  // 16 bits per pixel
  WriteBytes(dir / "16bit.ico", sixteen);
  // Images count from 1, so index 5 is one past the end, while index 4 picks the 64 x 64 image,
  // which is too large.
  WriteBytes(dir / "four.ico", BuildIco({Solid(16, 4, 1), Solid(32, 8, 2), Solid(48, 32, 4), Solid(64, 32, 4)}));
  // Neither image fits in 40 x 40, so the message has to name the smaller one, 48 x 48.
  WriteBytes(dir / "large.ico", BuildIco({Solid(48, 32, 1), Solid(64, 32, 2)}));
  fs::create_directory(dir / "folder.png");
  fs::create_directory(dir / "folder.TES");
  WriteBytes(dir / "png.TES", png(8, 8));  // a PNG whose default output is itself
  // The link's name differs from the input's, so comparing names would not show that writing to it
  // overwrites good.png.
  fs::create_symlink(dir / "good.png", dir / "link.TES");
  const std::string kept = WriteKeptFile(dir, "kept.TES");

  // Joining an empty name leaves the separator at the end, so file names can be appended directly,
  // and messages are expected to repeat them as given.
  const std::string d = dir / "";
  // Each row holds the arguments, the exit code and message text, in some rows just a fragment.
  // Code 1 is for input that cannot be opened, 2 for unreadable contents, 3 for output, 4 for
  // usage and 5 for limits. The code 4 rows name files never created here, so arguments must be
  // checked before files are opened.
  const FailureCase cases[] = {
      {{d + "none.png", kept}, 1, "cannot open " + d + "none.png: No such file or directory"},
      {{d + "folder.png", kept}, 1, "cannot open " + d + "folder.png: it is a folder"},
      {{"/dev/null", kept}, 1, "cannot open /dev/null: it is not a regular file or a pipe"},
      {{d + "text.txt", kept}, 2, d + "text.txt is neither a PNG image nor a Windows icon file"},
      {{d + "cut.png", kept}, 2, d + "cut.png is damaged: "},
      {{d + "16bit.ico", kept}, 2, d + "16bit.ico holds image 1 at 16 bits per pixel (1, 4, 8, 24 and 32 are read)"},
      {{d + "16bit.ico", kept, "--index", "1"}, 2, "at 16 bits per pixel"},
      {{d + "good.png", d + "no/such/folder.TES"}, 3, "cannot write " + d + "no/such/folder.TES: No such file or directory"},
      {{d + "good.png", d + "link.TES"}, 3, "cannot write " + d + "link.TES: it is the input file"},
      {{d + "png.TES"}, 3, "cannot write " + d + "png.TES: it is the input file"},
      {{d + "good.png", d + "folder.TES"}, 3, "cannot write " + d + "folder.TES: it is a folder (-o " + d + "folder.TES writes into it)"},
      {{}, 4, "no input file given (usage: png2tes [OPTION]... IN [OUT.TES], or png2tes [OPTION]... IN...)"},
      {{"a.png", "b.png", "c.TES"}, 4, "an output name ('c.TES') goes with one input only; -o DIR writes several into a folder"},
      {{"", "b"}, 4, "the input file name is empty"},
      {{"a.png", ""}, 4, "the icon file name is empty"},
      {{"a.png", "--bogus"}, 4, "unknown option '--bogus'"},
      {{"a.png", "-z"}, 4, "unknown option '-z'"},
      {{"a.png", "--fit=yes"}, 4, "--fit takes no value, not 'yes'"},
      {{"a.png", "--scale"}, 4, "--scale needs a number"},
      {{"a.png", "--scale", "0"}, 4, "the scale must be a whole number from 1 to 64, not '0'"},
      {{"a.png", "--scale=65"}, 4, "not '65'"},
      {{"a.png", "--scale", "+2"}, 4, "not '+2'"},
      {{"a.png", "--back", "16"}, 4, "the back colour must be a colour number from 0 to 15, not '16'"},
      {{"a.png", "--back", "-1"}, 4, "not '-1'"},
      {{"a.png", "--index", "0"}, 4, "the image index must be a whole number from 1 to 65535, not '0'"},
      {{d + "big.png", kept}, 5, d + "big.png is 64 x 64 pixels, larger than the 40 x 40 cells of an icon; use --fit to reduce it"},
      {{d + "128.png", kept, "--scale", "2"}, 5, d + "128.png is 128 x 128 pixels (64 x 64 cells at --scale 2), larger than"},
      {{d + "odd.png", kept, "--scale", "2", "--fit"}, 5, d + "odd.png is 81 x 80 pixels, not a multiple of --scale 2"},
      {{d + "huge.png", kept, "--fit"}, 5, d + "huge.png is 20000 x 20000 pixels, more than the 16384 x 16384 read"},
      {{d + "65MiB.png", kept}, 5, d + "65MiB.png is larger than the 64 MiB read"},
      {{d + "good.png", kept, "--index", "2"}, 5, d + "good.png is a PNG image, which holds one picture: there is no image 2"},
      {{d + "four.ico", kept, "--index", "5"}, 5, d + "four.ico holds 4 images: there is no image 5"},
      {{d + "four.ico", kept, "--index", "4"}, 5, d + "four.ico image 4 is 64 x 64 pixels, larger than the 40 x 40"},
      {{d + "large.ico", kept}, 5,
       d + "large.ico holds no image of at most 40 x 40 pixels (the smallest is 48 x 48); use --fit to reduce one, --index to choose it"},
  };
  ExpectFailures(RunPng2tes, "png2tes", cases, kept, dir);
  // This input is also its own default output, so it is compared with a freshly made copy.
  EXPECT_EQ(ReadBytes(dir / "png.TES"), png(8, 8)) << "the input stays";
  ExpectFullDiskFails(RunPng2tes, "png2tes", dir / "good.png", kept, dir);

  WriteBytes(dir / "-x.png", png(8, 8));
  ExpectDoubleDashEndsOptions(RunPng2tes, {"--back", "2"}, dir / "-x.png", dir / "-x.TES");
}

TEST(Png2tes, HelpAndVersionAndTheProgramsExitCodes) {
  ExpectHelpAndVersion(RunPng2tes, "png2tes", "Usage: png2tes [OPTION]... IN [OUT.TES]", "x.png");

  TempFolder dir;
  // The blank and the non-ASCII letter test the name on a real command line, hence the single
  // quotes in the runs below.
  const std::string name = dir / "Bild grün.png";
  WriteBytes(name, MakeRgbaPng(16, 16, [](int x, int) { return Colour(x); }));
  const ProgramRun run(PNG2TES_PATH, dir / "err");
  EXPECT_EQ(run("'" + name + "' --dither"), 0);
  // Column x has colour x, and dithering keeps exact colours, so column 15 must hold 15. The
  // output name was left out and follows the input's.
  EXPECT_EQ(ReadIcon(dir / "Bild grün.TES").cells[15][0], 15);
  EXPECT_EQ(run("'" + (dir / "none.png") + "'"), 1);
  // The icon written by the first run serves as input that is neither PNG nor ICO, so that run
  // must come first.
  EXPECT_EQ(run("'" + (dir / "Bild grün.TES") + "' '" + (dir / "x.TES") + "'"), 2);
  EXPECT_EQ(run("'" + name + "' '" + (dir / "none/x.TES") + "'"), 3);
  EXPECT_EQ(run(""), 4);
  // 16 pixels are not a multiple of 3.
  EXPECT_EQ(run("'" + name + "' --scale 3"), 5);
  run.expectHelpAndVersionOnAFullDiskFail();
}

}  // namespace
}  // namespace tesserak::testing
