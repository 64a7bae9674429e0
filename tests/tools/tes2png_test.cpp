// tes2png: the picture it writes, its command line, its failures and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "tes2png.h"

namespace {

namespace fs = std::filesystem;
using namespace tesserak;
using tes2png::RunTes2png;

// Makes a folder of its own for one test and removes it with all its contents when the test ends,
// also when an ASSERT returns early.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tesserak-tes2png-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in the string's own buffer, so pattern names
    // the real folder only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // With an error code remove_all reports failure without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty vector, not an error. DecodePng turns that into
// nullopt, so a missing picture shows up at the ASSERT_TRUE on the image.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are on file
  // before the tool opens it. An existing file is replaced.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An icon with every colour in it, and no two neighbouring cells alike.
iconfile::IconCells PatternCells() {
  iconfile::IconCells cells{};
  // A step in x adds 3 and a step in y adds 7, neither a multiple of 16, so neighbours differ. As
  // 7 is odd, 16 cells down a column pass through all 16 colours. Cell (1, 2) gets 3 + 14 = 17,
  // which is colour 1.
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int16_t>((3 * x + 7 * y) % 16);
  return cells;
}

struct RunResult {
  int code = -1;
  std::string out, err;
};
// Calls the tool inside the test process with string streams in place of the standard ones.
// Passing other file operations lets a test make the disk fail without needing a full one.
RunResult Tes2png(const std::vector<std::string>& args, iconfile::FileOps& ops = iconfile::SystemFileOps()) {
  std::ostringstream out, err;
  RunResult run;
  run.code = RunTes2png(args, out, err, ops);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The 8-bit colours the editor shows, written out so that a change of palette shows here.
const platform::Rgb kEditorColours[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

TEST(Tes2png, ThePictureShowsEveryCellInTheEditorsColours) {
  const platform::ColourDac dac;
  // Compares the palette first, so a changed colour is reported by its number and not only as a
  // count of wrong pixels below.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(dac.colour8(c), kEditorColours[c]) << "colour " << c;

  TempFolder dir;
  // The back colour must occur among the cells, or no pixel would test transparency: cell (2, 0)
  // is 3 * 2 = 6.
  const std::int16_t back = 6;
  const iconfile::IconCells cells = PatternCells();
  WriteBytes(dir / "ICON.TES", iconfile::Serialize(back, cells));
  struct Case {
    std::vector<std::string> options;
    int scale, width, height;  // width and height in cells
    bool transparent;
  };
  const Case cases[] = {
      {{}, 1, 40, 40, false},
      {{"--scale", "3"}, 3, 40, 40, false},
      {{"--transparent", "--scale=2"}, 2, 40, 40, true},
      {{"--area", "32x16", "--scale", "4", "--transparent"}, 4, 32, 16, true},
      {{"--area=1x40"}, 1, 1, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // Each case writes to the same out.png, so a run also has to replace the picture of the case
    // before it.
    std::vector<std::string> args = {dir / "ICON.TES", dir / "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = Tes2png(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto image = platform::DecodePng(ReadBytes(dir / "out.png"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.width * c.scale);
    ASSERT_EQ(image->height, c.height * c.scale);
    ASSERT_EQ(image->channels, c.transparent ? 4 : 3);
    // Differences are counted and checked once per picture; an EXPECT for each pixel could print
    // thousands of failures for one mistake.
    int wrong = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        // Integer division finds the cell a pixel belongs to: at scale 3, pixels 6 to 8 fall in
        // cell 2. Cells are indexed column first, while the pixels below are stored row by row.
        const int colour = cells[static_cast<std::size_t>(x / c.scale)][static_cast<std::size_t>(y / c.scale)];
        const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * image->width + x) * image->channels];
        const platform::Rgb want = kEditorColours[colour];
        wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
        // A back colour pixel must keep its RGB value and have alpha 0; all others are fully
        // opaque.
        if (c.transparent) wrong += p[3] != (colour == back ? 0 : 255);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from their cell";
  }
}

TEST(Tes2png, DefaultNameAndVersionOneFiles) {
  TempFolder dir;
  // A version 1 file: 20 x 20 cells; the rest of the picture is the back colour.
  iconfile::OffsetGenerator offsets;
  // The draws must come in the order the bytes are stored: one for the back colour, then one for
  // each cell. The line ends take no draw, so an extra one here would shift every later cell.
  offsets.reset();
  std::vector<std::uint8_t> v1(iconfile::kSignatureV1.begin(), iconfile::kSignatureV1.end());
  v1.insert(v1.end(), {13, 10});
  // The plain value is the back colour 1; the cells below hold colour 14 in the same way.
  v1.push_back(static_cast<std::uint8_t>(1 + offsets.draw(5)));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) v1.push_back(static_cast<std::uint8_t>(14 + offsets.draw(10)));
    v1.insert(v1.end(), {13, 10});
  }
  WriteBytes(dir / "old.icon.TES", v1);

  const RunResult run = Tes2png({dir / "old.icon.TES"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto image = platform::DecodePng(ReadBytes(dir / "old.icon.png"));
  ASSERT_TRUE(image) << "the default name is the input's with .png";
  ASSERT_EQ(image->width, 40);
  // Reads only the blue byte, which is enough to tell colour 14 (85) from colour 1 (170). It
  // relies on a 40 pixel wide picture with 3 channels: (39, 39) is byte 1599 * 3 + 2 = 4799.
  const auto at = [&](int x, int y) { return image->pixels[(static_cast<std::size_t>(y) * 40 + x) * 3 + 2]; };
  EXPECT_EQ(at(0, 0), kEditorColours[14].b);
  EXPECT_EQ(at(19, 19), kEditorColours[14].b);
  EXPECT_EQ(at(20, 0), kEditorColours[1].b);
  EXPECT_EQ(at(39, 39), kEditorColours[1].b);

  // Only the extension of the last path part is replaced, so the dot in a.dir stays and a name
  // without an extension gains one.
  EXPECT_EQ(tes2png::DefaultOutputName("icons/DISK.TES"), "icons/DISK.png");
  EXPECT_EQ(tes2png::DefaultOutputName("FOLDER"), "FOLDER.png");
  EXPECT_EQ(tes2png::DefaultOutputName("a.dir/x"), "a.dir/x.png");
}

TEST(Tes2png, HelpAndVersionGoToStandardOutput) {
  const RunResult help = Tes2png({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: tes2png ICON.TES [OUT.png]"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // --version takes effect although a file name comes before it, and x.tes is never reported as
  // missing.
  const RunResult version = Tes2png({"x.tes", "--version"});
  EXPECT_EQ(version.code, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(version.out.rfind("tes2png (Tesserak) ", 0), 0u) << version.out;
}

// Fails every write of data.
class FailingWrites : public iconfile::FileOps {
 public:
  long write(int, const std::uint8_t*, std::size_t) override {
    // The tool's message takes its reason from errno, which the test below expects as "No space
    // left on device".
    errno = ENOSPC;
    return -1;
  }
};

TEST(Tes2png, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const auto good = iconfile::Serialize(7, PatternCells());
  WriteBytes(dir / "good.tes", good);
  auto truncated = good;
  truncated.resize(900);
  WriteBytes(dir / "short.tes", truncated);
  auto outOfRange = good;
  outOfRange[100] = 200;
  WriteBytes(dir / "range.tes", outOfRange);
  auto wrongCase = good;
  wrongCase[2] = 'O';  // "QOrvin's ..."
  WriteBytes(dir / "case.tes", wrongCase);
  WriteBytes(dir / "empty.tes", {});
  fs::create_directory(dir / "folder.tes");
  const std::vector<std::uint8_t> oldPng = {'o', 'l', 'd'};
  WriteBytes(dir / "kept.png", oldPng);

  // The message is a part of the expected line, searched for anywhere in it. Code 1 stands for
  // input that cannot be opened, 2 for content that is no valid icon, 3 for output that cannot be
  // written and 4 for a bad command line.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::string out = dir / "kept.png";
  // The cases with a.tes never create that file: code 4 instead of 1 shows that the command line
  // is checked before any file is opened.
  const Case cases[] = {
      {{dir / "none.tes", out}, 1, "cannot open " + (dir / "none.tes") + ": No such file or directory"},
      {{dir / "folder.tes", out}, 1, "cannot open " + (dir / "folder.tes") + ": it is a folder"},
      {{dir / "case.tes", out}, 2, (dir / "case.tes") + " is not a Tesserak icon file"},
      {{dir / "empty.tes", out}, 2, (dir / "empty.tes") + " is not a Tesserak icon file"},
      {{dir / "short.tes", out}, 2, (dir / "short.tes") + " is damaged: the file ends before its last cell"},
      {{dir / "range.tes", out}, 2, (dir / "range.tes") + " is damaged: it holds a colour outside 0-15"},
      {{"/dev/null", out}, 2, "/dev/null is damaged"},
      {{dir / "good.tes", dir / "no/such/folder.png"}, 3, "cannot write " + (dir / "no/such/folder.png") + ": No such file or directory"},
      {{dir / "good.tes", dir / "folder.tes"}, 3, "cannot write " + (dir / "folder.tes") + ": "},
      {{}, 4, "no icon file given (usage: tes2png ICON.TES [OUT.png]"},
      {{"a.tes", "b.png", "c.png"}, 4, "too many file names, from 'c.png' on"},
      {{"a.tes", "--scale"}, 4, "--scale needs a number"},
      {{"a.tes", "--scale", "0"}, 4, "the scale must be a whole number from 1 to 64, not '0'"},
      {{"a.tes", "--scale", "65"}, 4, "not '65'"},
      {{"a.tes", "--scale", "+2"}, 4, "not '+2'"},
      {{"a.tes", "--scale=2x"}, 4, "not '2x'"},
      {{"a.tes", "--area", "41x10"}, 4, "the area must be WxH with W and H from 1 to 40, not '41x10'"},
      {{"a.tes", "--area", "10"}, 4, "not '10'"},
      {{"a.tes", "--transparent=yes"}, 4, "unknown option '--transparent=yes'"},
      {{"a.tes", "-s", "2"}, 4, "unknown option '-s'"},
      {{"", "b.png"}, 4, "the icon file name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Tes2png(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err.rfind("tes2png: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    // Checked after every case, so a failed run that had already emptied or replaced its output
    // would be caught.
    EXPECT_EQ(ReadBytes(out), oldPng) << "the old image stays";
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.tes"));
  EXPECT_FALSE(fs::exists(dir / "no"));

  FailingWrites failing;
  const RunResult full = Tes2png({dir / "good.tes", out}, failing);
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err, "tes2png: cannot write " + out + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(out), oldPng);
  // The seven entries are the five .tes files, folder.tes and kept.png. A file added to the folder
  // before this point changes the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir / "")), fs::directory_iterator()), 7)
      << "no temporary file left behind";

  // "--" ends the options: a file may begin with a dash.
  WriteBytes(dir / "-x.tes", good);
  const RunResult dashed = Tes2png({"--scale", "2", "--", dir / "-x.tes"});
  EXPECT_EQ(dashed.code, 0) << dashed.err;
  EXPECT_TRUE(fs::exists(dir / "-x.png"));
}

// Runs the built program through the shell, with its standard output thrown away. The arguments
// are pasted in as they are, so callers quote names themselves, and no name may contain a single
// quote.
int RunProgram(const std::string& args, const std::string& errFile) {
  const std::string command = std::string("'") + TES2PNG_PATH + "' " + args + " >/dev/null 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  // system returns a wait status, not the exit code: WEXITSTATUS has a meaning only when WIFEXITED
  // holds.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tes2png, TheProgramTakesUtf8NamesAndEndsWithItsExitCodes) {
  TempFolder dir;
  const std::string name = dir / "Ikone grün.TES";
  WriteBytes(name, iconfile::Serialize(0, PatternCells()));
  EXPECT_EQ(RunProgram("'" + name + "' --scale 2", dir / "err"), 0);
  const auto image = platform::DecodePng(ReadBytes(dir / "Ikone grün.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 80);

  EXPECT_EQ(RunProgram("'" + (dir / "none.tes") + "'", dir / "err"), 1);
  // The message left in err by the run before serves as a file that is no icon. This run reports
  // to err2, because the shell empties the redirection target before the program starts and would
  // wipe its own input.
  EXPECT_EQ(RunProgram("'" + (dir / "err") + "' '" + (dir / "x.png") + "'", dir / "err2"), 2);
  EXPECT_EQ(RunProgram("'" + name + "' '" + (dir / "none/x.png") + "'", dir / "err"), 3);
  EXPECT_EQ(RunProgram("", dir / "err"), 4);
  // Each redirection empties err first, so it holds the message of the last run alone.
  const auto err = ReadBytes(dir / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()).rfind("tes2png: no icon file given", 0), 0u);
}

}  // namespace
