// tes2png: its failures and exit codes, and the files it never writes over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/tool_checks.h"
#include "tests/tes2png/icon_pictures.h"

namespace tesserak::testing {
namespace {

using tes2png::RunTes2png;

// Checks how tes2png fails: its messages, its exit codes, and that input files and existing files
// survive. Most tests call RunTes2png in-process, some with their own streams or input descriptor,
// and compare the error text. Others start the built program through ProgramRun, to see the real
// exit code and the text it leaves in a file. Several tests count the entries of their temporary
// folder at the end, so a file added to the setup changes the expected number.
TEST(Tes2png, HelpAndVersionGoToStandardOutput) {
  ExpectHelpAndVersion(RunTes2png, "tes2png", "Usage: tes2png [OPTION]... ICON.TES [OUT.png]", "x.tes");
}

TEST(Tes2png, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const std::vector<std::uint8_t> good = WriteIconsForFailures(dir);
  // A copy with one byte changed, so that the file is refused only if the signature is compared
  // exactly, letter case included.
  auto wrongCase = good;
  wrongCase[2] = 'O';  // "QOrvin's ..."
  WriteBytes(dir / "case.tes", wrongCase);
  fs::create_directory(dir / "folder.tes");
  fs::create_directory(dir / "folder.png");
  const std::string out = WriteKeptFile(dir, "kept.png");

  // The numbers lie just outside their ranges: 0 and 65 for the scale, 0 and 4097 for the size.
  // "+2" and "2x" are refused although common number parsers would take a 2 from them. Long
  // options may be shortened while they stay unique, and --s fits both --scale and --size. That
  // pair is tried in both orders and both spellings.
  const FailureCase cases[] = {
      {{dir / "none.tes", out}, 1, "cannot open " + (dir / "none.tes") + ": No such file or directory"},
      {{dir / "folder.tes", out}, 1, "cannot open " + (dir / "folder.tes") + ": it is a folder"},
      {{dir / "case.tes", out}, 2, (dir / "case.tes") + " is not a Tesserak icon file"},
      {{dir / "empty.tes", out}, 2, (dir / "empty.tes") + " is not a Tesserak icon file"},
      {{dir / "short.tes", out}, 2, (dir / "short.tes") + " is damaged: the file ends before its last cell"},
      {{dir / "range.tes", out}, 2, (dir / "range.tes") + " is damaged: it holds a colour outside 0-15"},
      {{"/dev/null", out}, 2, "/dev/null is damaged"},
      {{dir / "good.tes", dir / "no/such/folder.png"}, 3, "cannot write " + (dir / "no/such/folder.png") + ": No such file or directory"},
      {{dir / "good.tes", dir / "folder.png"}, 3, "cannot write " + (dir / "folder.png") + ": it is a folder (-o "},
      {{}, 4, "no icon file given (usage: tes2png [OPTION]... ICON.TES [OUT.png], or tes2png [OPTION]... ICON.TES...)"},
      {{"a.tes", "b.tes", "c.png"}, 4, "an output name ('c.png') goes with one input only; -o DIR writes several into a folder"},
      {{"a.tes", "--scale"}, 4, "--scale needs a number"},
      {{"a.tes", "--scale", "0"}, 4, "the scale must be a whole number from 1 to 64, not '0'"},
      {{"a.tes", "--scale", "65"}, 4, "not '65'"},
      {{"a.tes", "--scale", "+2"}, 4, "not '+2'"},
      {{"a.tes", "--scale=2x"}, 4, "not '2x'"},
      {{"a.tes", "--area", "41x10"}, 4, "the area must be WxH with W and H from 1 to 40, not '41x10'"},
      {{"a.tes", "--area", "10"}, 4, "not '10'"},
      {{"a.tes", "--transparent=yes"}, 4, "--transparent takes no value, not 'yes'"},
      {{"a.tes", "-z", "2"}, 4, "unknown option '-z'"},
      {{"a.tes", "-s"}, 4, "-s needs a number"},
      {{"a.tes", "--s", "2"}, 4, "option '--s' is ambiguous: --scale or --size"},
      {{"a.tes", "--size"}, 4, "--size needs a number"},
      {{"a.tes", "--size", "0"}, 4, "the size must be a whole number from 1 to 4096, not '0'"},
      {{"a.tes", "--size=4097"}, 4, "not '4097'"},
      {{"a.tes", "--size", "64", "--scale", "2"}, 4, "--scale and --size cannot be used together"},
      {{"a.tes", "--scale=2", "--size=64"}, 4, "--scale and --size cannot be used together"},
      {{"", "b.png"}, 4, "the icon file name is empty"},
  };
  ExpectFailures(RunTes2png, "tes2png", cases, out, dir);
  EXPECT_TRUE(fs::is_directory(dir / "folder.tes"));
  // The folders missing from an output path are not created on the way to the failure.
  EXPECT_FALSE(fs::exists(dir / "no"));
  ExpectFullDiskFails(RunTes2png, "tes2png", dir / "good.tes", out, dir);
  // The eight are good, empty, short, range, case and folder with the ending .tes, then folder.png
  // and kept.png. A partial or temporary image left by a failed run would raise the count. The
  // file "-x.tes" is written only after this, as it would too.
  EXPECT_EQ(dir.entries(), 8);

  WriteBytes(dir / "-x.tes", good);
  ExpectDoubleDashEndsOptions(RunTes2png, {"--scale", "2"}, dir / "-x.tes", dir / "-x.png");
}

TEST(Tes2png, NeverWritesOverItsInput) {
  TempFolder dir;
  const auto icon = iconfile::Serialize(3, PatternCells());
  WriteBytes(dir / "a.TES", icon);
  WriteBytes(dir / "icon.png", icon);  // an icon file whose default output name is its own
  // A relative target is resolved from the folder of the link, so this leads to a.TES in the same
  // temporary folder.
  fs::create_symlink("a.TES", dir / "link.png");
  // A hard link has a path of its own that leads to no other name, so comparing resolved names
  // would not find the match; the files themselves have to be compared.
  fs::create_hard_link(dir / "a.TES", dir / "hard.png");
  fs::create_symlink("icon.png", dir / "to-icon.TES");
  // Each pair holds the arguments and the output name the message must show. That is the name as
  // given, link.png for example, and not the file it leads to.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{dir / "icon.png", dir / "icon.png"}, dir / "icon.png"},
      {{dir / "icon.png"}, dir / "icon.png"},
      {{dir / "a.TES", dir / "link.png"}, dir / "link.png"},
      {{dir / "to-icon.TES", dir / "icon.png"}, dir / "icon.png"},
      {{dir / "a.TES", dir / "hard.png", "--scale", "2"}, dir / "hard.png"},
  };
  for (const auto& [args, output] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = Tes2png(args);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "tes2png: cannot write " + output + ": it is the icon file itself\n");
  }
  // Standard input redirected from the icon file: tes2png - icon.png <icon.png.
  const int fd = ::open((dir / "icon.png").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::ostringstream out, err;
  // With "-" there is no input name to compare. The last argument takes the place of standard
  // input, and the match has to be found from that open descriptor.
  EXPECT_EQ(RunTes2png({"-", dir / "icon.png"}, out, err, fileio::SystemFileOps(), fd), 3);
  EXPECT_EQ(err.str(), "tes2png: cannot write " + (dir / "icon.png") + ": it is the icon file itself\n");
  ::close(fd);
  // This covers hard.png too, which is the same file under another name.
  EXPECT_EQ(ReadBytes(dir / "a.TES"), icon);
  EXPECT_EQ(ReadBytes(dir / "icon.png"), icon);
  // Had the image been put in place by a rename, a.TES would be unharmed but the link would have
  // become a regular file.
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir / "")), fs::directory_iterator()), 5);
}

TEST(Tes2png, NamesTheSystemRefusesCannotBeOpened) {
  TempFolder dir;
  // The link points to itself, so following it does not end and the system gives up.
  fs::create_symlink("loop.TES", dir / "loop.TES");
  // One component of 300 bytes, above the 255 that Linux file systems commonly allow for a name.
  const std::string longName = dir / std::string(300, 'n');
  // Here each component is short and only the whole path is too long: "sub/" is added until it
  // passes 4096 bytes, the limit for a path on Linux. The folders need not exist, because the
  // length is refused before any is looked up.
  std::string longPath = dir / "";
  while (longPath.size() <= 4096) longPath += "sub/";
  const std::pair<std::string, std::string> cases[] = {
      {dir / "loop.TES", "Too many levels of symbolic links"},
      {longName, "File name too long"},
      {longPath + "x.TES", "File name too long"},
  };
  for (const auto& [input, reason] : cases) {
    const RunResult run = Tes2png({input, dir / "out.png"});
    EXPECT_EQ(run.code, 1) << input;
    EXPECT_EQ(run.err, "tes2png: cannot open " + input + ": " + reason + "\n");
  }
  // The icon file or the image in a folder that may not be entered.
  fs::create_directory(dir / "closed");
  WriteBytes(dir / "closed/x.TES", iconfile::Serialize(0, PatternCells()));
  WriteBytes(dir / "ok.TES", iconfile::Serialize(0, PatternCells()));
  // The ordinary user must be able to enter the temporary folder and create files in it, so that
  // only the closed folder can be the cause of a failure.
  fs::permissions(dir / "", fs::perms::all);
  fs::permissions(dir / "closed", fs::perms::none);
  // Permissions do not stop root, so the check runs as an ordinary user. The function returns a
  // different number for each step, and a result other than 0 tells which one went wrong.
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    std::ostringstream out, err;
    if (RunTes2png({dir / "closed/x.TES", dir / "out.png"}, out, err) != 1) return 1;
    if (err.str() != "tes2png: cannot open " + (dir / "closed/x.TES") + ": Permission denied\n") return 2;
    // Empties the stream, or the second comparison would see both messages.
    err.str("");
    if (RunTes2png({dir / "ok.TES", dir / "closed/x.png"}, out, err) != 3) return 3;
    if (err.str() != "tes2png: cannot write " + (dir / "closed/x.png") + ": Permission denied\n") return 4;
    return 0;
  });
  // Given back before TempFolder ends, since a folder without permissions cannot be listed or
  // emptied by an ordinary owner.
  fs::permissions(dir / "closed", fs::perms::owner_all);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
}

TEST(Tes2png, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    FullDevice full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunTes2png({option}, out, err), 3) << option;
    // Only the start of the message is compared, because FullDevice just refuses the characters
    // and no system call supplies a reason. The run with /dev/full below does have one and is
    // compared in full.
    EXPECT_EQ(err.str().rfind("tes2png: cannot write to standard output", 0), 0u) << err.str();
  }
  TempFolder dir;
  const ProgramRun program(TES2PNG_PATH, dir / "err");
  program.expectHelpAndVersionOnAFullDiskFail();
  EXPECT_EQ(program("--help", ">/dev/full 2>'" + (dir / "err") + "'"), 3);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: cannot write to standard output: No space left on device\n");
}

TEST(Tes2png, TheProgramTakesUtf8NamesAndEndsWithItsExitCodes) {
  TempFolder dir;
  const std::string name = dir / "Ikone grün.TES";
  WriteBytes(name, iconfile::Serialize(0, PatternCells()));
  const ProgramRun program(TES2PNG_PATH, dir / "err");
  EXPECT_EQ(program("'" + name + "' --scale 2"), 0);
  const auto image = DecodePng(ReadBytes(dir / "Ikone grün.png"));
  ASSERT_TRUE(image);
  // 40 cells at scale 2 make 80 pixels.
  EXPECT_EQ(image->width, 80);

  EXPECT_EQ(program("'" + (dir / "none.tes") + "'"), 1);
  // The PNG made by the first run serves as an input that opens but is no icon file.
  EXPECT_EQ(program("'" + (dir / "Ikone grün.png") + "' '" + (dir / "x.png") + "'"), 2);
  EXPECT_EQ(program("'" + name + "' '" + (dir / "none/x.png") + "'"), 3);
  EXPECT_EQ(program(""), 4);
  // The text begins with the message of the last run, so the file holds no messages from the runs
  // before it.
  EXPECT_EQ(TextOf(dir / "err").rfind("tes2png: no icon file given", 0), 0u);
}

}  // namespace
}  // namespace tesserak::testing
