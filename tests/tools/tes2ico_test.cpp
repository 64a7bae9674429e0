// tes2ico: the Windows icon it writes, read back by our reader and by
// ico2tes's whole run; its failures and exit codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "converter/converter.h"
#include "imageio/ico_reader.h"
#include "tes2ico/tes2ico.h"
#include "tests/tools/tool_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tesserak;
using tesserak::testing::PatternCells;
using tesserak::testing::ReadBytes;
using tesserak::testing::RunResult;
using tesserak::testing::TempFolder;
using tesserak::testing::WriteBytes;

// The file operations can be replaced, which lets a test make writing fail without filling a disk.
RunResult Tes2ico(const std::vector<std::string>& args, iconfile::FileOps& ops = iconfile::SystemFileOps()) {
  return tesserak::testing::RunTool(tes2ico::RunTes2ico, args, ops);
}

// The standard Windows colour each editor colour is written as.
const int kWindowsColours[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128},   {128, 0, 0},     {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

TEST(Tes2ico, TheIconReadsBackInTheStandardColoursWithTheBackColourTransparent) {
  TempFolder dir;
  const iconfile::IconCells cells = PatternCells();
  // Three back colours show that transparency follows the icon's own back colour and is not tied
  // to colour 0.
  for (const std::int16_t back : {std::int16_t{0}, std::int16_t{7}, std::int16_t{13}}) {
    WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));
    // The area of 5 by 12 has rows that do not fill whole 32-bit units, to which an icon file pads
    // them: 5 pixels of 4 bits are only 20 bits.
    for (const auto& [width, height] : {std::pair{40, 40}, {32, 32}, {16, 16}, {5, 12}}) {
      SCOPED_TRACE("back " + std::to_string(back) + ", area " + std::to_string(width) + "x" + std::to_string(height));
      std::vector<std::string> args = {dir / "icon.TES", dir / "icon.ico"};
      // The full size is run without the option, which checks that 40x40 is the default.
      if (width != 40) args.insert(args.end(), {"--area", std::to_string(width) + "x" + std::to_string(height)});
      const RunResult run = Tes2ico(args);
      ASSERT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.out + run.err, "");

      const std::vector<std::uint8_t> file = ReadBytes(dir / "icon.ico");
      const auto directory = imageio::ReadIcoDirectory(file);
      ASSERT_TRUE(std::holds_alternative<std::vector<imageio::IcoEntry>>(directory));
      const auto& entries = std::get<std::vector<imageio::IcoEntry>>(directory);
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].bitsPerPixel, 4);
      const auto decoded = imageio::DecodeIcoEntry(file, entries[0]);
      ASSERT_TRUE(std::holds_alternative<imageio::Picture>(decoded));
      const imageio::Picture& picture = std::get<imageio::Picture>(decoded);
      ASSERT_EQ(picture.width, width);
      ASSERT_EQ(picture.height, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Cells are indexed by column first, and an area is cut from the top-left corner, so
          // picture and cell coordinates agree without an offset.
          const int colour = cells[x][y];
          const std::uint8_t* p = picture.at(x, y);
          // The decision is made on the editor's colour number, so with back colour 0 black cells
          // turn transparent, while with 7 they must stay opaque black.
          if (colour == back) {
            ASSERT_EQ(p[3], 0) << x << ", " << y;
            ASSERT_EQ(p[0] + p[1] + p[2], 0) << "transparent pixels are black, so that they show the background";
          } else {
            ASSERT_EQ(p[3], 255) << x << ", " << y;
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}),
                      (std::vector<int>{kWindowsColours[colour][0], kWindowsColours[colour][1], kWindowsColours[colour][2]}))
                << "colour " << colour;
          }
        }
      }

      // ico2tes gives back every painted cell; the back colour's become 0.
      std::istringstream in;
      std::ostringstream out;
      ASSERT_EQ(converter::RunConverter({dir / "icon.ico"}, in, out), converter::kExitConverted) << out.str();
      const iconfile::ParseResult again = iconfile::Parse(ReadBytes(dir / "icon.TES"));
      ASSERT_TRUE(again.ok());
      for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
          // Cells beyond the area are lost as well: after a 16x16 run the cell at (20, 3) reads
          // back as 0 whatever it held before.
          const bool painted = x < width && y < height && cells[x][y] != back;
          ASSERT_EQ(again.image.cells[x][y], painted ? cells[x][y] : 0) << x << ", " << y;
        }
      }
      // The next area must start from the full pattern and its back colour, not from the cropped
      // cells just read back.
      WriteBytes(dir / "icon.TES", iconfile::Serialize(back, cells));  // ico2tes wrote over it
    }
  }
  // The folder part is kept and the ending replaced; a name without an ending gets one added.
  EXPECT_EQ(tes2ico::DefaultOutputName("icons/disk.TES"), "icons/disk.ico");
  EXPECT_EQ(tes2ico::DefaultOutputName("FOLDER"), "FOLDER.ico");
}

TEST(Tes2ico, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const auto good = iconfile::Serialize(7, PatternCells());
  WriteBytes(dir / "good.tes", good);
  auto truncated = good;
  // The cut leaves the signature whole but not all 1600 cells, so the file must be reported as
  // damaged and not as some other kind of file.
  truncated.resize(900);
  WriteBytes(dir / "short.tes", truncated);
  auto outOfRange = good;
  outOfRange[100] = 200;
  WriteBytes(dir / "range.tes", outOfRange);
  WriteBytes(dir / "empty.tes", {});
  fs::create_directory(dir / "folder.tes");
  // Writing through this link would destroy the input, so the tool has to recognise the same file
  // under another name.
  fs::create_symlink(dir / "good.tes", dir / "link.ico");
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  const std::string kept = dir / "kept.ico";
  WriteBytes(kept, old);
  // Counted once all the inputs are in place, so any later difference comes from a run, a
  // forgotten temporary file included.
  const long files = dir.entries();

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::string d = dir / "";
  // The codes tell the stage that failed: 1 for an input that cannot be opened, 2 for contents
  // that are not a valid icon, 3 for an output that cannot be written and 4 for a wrong command
  // line. A message may be given in part, as it is only searched for in the error output.
  const Case cases[] = {
      {{d + "none.tes", kept}, 1, "cannot open " + d + "none.tes: No such file or directory"},
      {{d + "folder.tes", kept}, 1, "cannot open " + d + "folder.tes: it is a folder"},
      {{"/dev/null", kept}, 1, "cannot open /dev/null: it is not a regular file"},
      {{d + "empty.tes", kept}, 2, d + "empty.tes is not a Tesserak icon file (no icon file signature line)"},
      {{d + "short.tes", kept}, 2, d + "short.tes is damaged: the file ends before its last cell"},
      {{d + "range.tes", kept}, 2, d + "range.tes is damaged: it holds a colour outside 0-15"},
      {{d + "good.tes", d + "no/such/folder.ico"}, 3, "cannot write " + d + "no/such/folder.ico: No such file or directory"},
      {{d + "good.tes", d + "good.tes"}, 3, "cannot write " + d + "good.tes: it is the input file"},
      {{d + "good.tes", d + "link.ico"}, 3, "cannot write " + d + "link.ico: it is the input file"},
      {{d + "good.tes", d + "folder.tes"}, 3, "cannot write " + d + "folder.tes: "},
      {{}, 4, "no icon file given (usage: tes2ico ICON.TES [OUT.ico] [--area WxH] [--force])"},
      {{"a.tes", "b.ico", "c.ico"}, 4, "too many file names, from 'c.ico' on"},
      {{"", "b.ico"}, 4, "the icon file name is empty"},
      {{"a.tes", "--area"}, 4, "--area needs a value"},
      {{"a.tes", "--area", "41x10"}, 4, "the area must be WxH with W and H from 1 to 40, not '41x10'"},
      {{"a.tes", "--area=16"}, 4, "not '16'"},
      {{"a.tes", "--area", "0x16"}, 4, "not '0x16'"},
      {{"a.tes", "--scale", "2"}, 4, "unknown option '--scale'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Tes2ico(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err.rfind("tes2ico: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Counting line ends catches both a second message and a missing final newline.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(kept), old) << "the old file stays";
    EXPECT_EQ(dir.entries(), files) << "nothing new written";
  }
  // Two of the cases named this file as their output, once directly and once through the link, and
  // neither may have changed it.
  EXPECT_EQ(ReadBytes(dir / "good.tes"), good);

  tesserak::testing::FailingWrites failing;
  // The input is good, so the run gets as far as writing; the old output must survive a failure at
  // that late point too.
  const RunResult full = Tes2ico({dir / "good.tes", kept}, failing);
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err, "tes2ico: cannot write " + kept + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(kept), old);
  EXPECT_EQ(dir.entries(), files) << "no temporary file left behind";
}

TEST(Tes2ico, ADerivedNameReplacesNoFileUnlessForced) {
  // Here the output name comes from the input's, so the user has not named the file that would be
  // lost.
  tesserak::testing::ExpectDerivedNameKeptUnlessForced(tes2ico::RunTes2ico, "tes2ico", "app.TES",
                                                       iconfile::Serialize(3, PatternCells()), "app.ico");
}

TEST(Tes2ico, NamesOfOpenDescriptorsAreWrittenAsDescriptors) {
  TempFolder dir;
  WriteBytes(dir / "a.TES", iconfile::Serialize(3, PatternCells()));
  // Works on the program at TES2ICO_PATH, not on the function the other tests call.
  tesserak::testing::ExpectDescriptorNamesWrittenAsDescriptors(TES2ICO_PATH, "tes2ico", dir / "a.TES");
}

TEST(Tes2ico, HelpAndVersionAndTheProgramsExitCodes) {
  const RunResult help = Tes2ico({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: tes2ico ICON.TES [OUT.ico] [--area WxH]", 0), 0u) << help.out;
  const RunResult version = Tes2ico({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tes2ico (Tesserak) ", 0), 0u) << version.out;

  TempFolder dir;
  // The blank and the non-ASCII letter check that names pass through unchanged; the commands below
  // quote them so that the shell keeps each as one argument.
  const std::string name = dir / "Ikone grün.TES";
  WriteBytes(name, iconfile::Serialize(0, PatternCells()));
  const auto run = [&](const std::string& args, const std::string& redirections = "") {
    // Unless told otherwise, normal output is dropped and errors go to a file in the temporary
    // folder, which keeps expected messages out of the test's own output.
    return tesserak::testing::RunProgram(TES2ICO_PATH, args, redirections.empty() ? ">/dev/null 2>'" + (dir / "err") + "'" : redirections);
  };
  EXPECT_EQ(run("'" + name + "' --area 32x32"), 0);
  EXPECT_TRUE(fs::exists(dir / "Ikone grün.ico"));
  EXPECT_EQ(run("'" + (dir / "none.TES") + "'"), 1);
  // Uses the Windows icon made by the first run as input: it opens but is no editor icon, hence 2
  // and not 1. The order of these runs matters.
  EXPECT_EQ(run("'" + (dir / "Ikone grün.ico") + "' '" + (dir / "x.ico") + "'"), 2);
  EXPECT_EQ(run("'" + name + "' '" + (dir / "none/x.ico") + "'"), 3);
  EXPECT_EQ(run(""), 4);
  // Every write to /dev/full fails for lack of space, so 3 is returned only if the program checks
  // that its text really got out.
  EXPECT_EQ(run("--help", ">/dev/full 2>/dev/null"), 3) << "a help text that cannot be written";
  EXPECT_EQ(run("--version", ">/dev/full 2>/dev/null"), 3);
}

}  // namespace
