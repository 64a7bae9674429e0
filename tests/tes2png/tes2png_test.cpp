// tes2png: the picture it writes, its command line, its failures and exit codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "palette/palette.h"
#include "tes2png/tes2png.h"
#include "tests/support/child_process.h"
#include "tests/support/png_decoder.h"
#include "tests/support/tool_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tesserak;
using namespace tesserak::testing;  // the tools' shared test files
using tes2png::RunTes2png;

// Runs the tool in this process. A test that needs a failing disk hands in its own ops; without
// them the tool works on the real file system.
RunResult Tes2png(const std::vector<std::string>& args, fileio::FileOps& ops = fileio::SystemFileOps()) {
  return RunTool(RunTes2png, args, ops);
}

// The 8-bit colours the editor shows, written out so that a change of palette shows here.
const palette::Rgb kEditorColours[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// The chunks of a PNG file by type (the data of the first of each type).
std::map<std::string, std::vector<std::uint8_t>> Chunks(const std::vector<std::uint8_t>& png) {
  std::map<std::string, std::vector<std::uint8_t>> chunks;
  // A PNG begins with an 8-byte signature; each chunk then has 4 bytes of length, 4 of type, the
  // data and 4 of checksum, so 12 is the least a chunk can take. After IHDR with its 13 bytes of
  // data, at moves from 8 to 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // The top byte is widened before the shift, since 128 or more shifted by 24 does not fit an
    // int.
    const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    // A length that runs past the end stops the walk; the chunks found before it are still
    // returned.
    if (at + 12 + length > png.size()) break;
    const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    // try_emplace leaves an entry that is already there, so of several IDAT chunks the first is
    // kept.
    chunks.try_emplace(type, png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  return chunks;
}

// Checks that png is a 4-bit palette image of the editor's 16 colours, the
// back colour's entry alone transparent when it should be, and that every
// pixel shows the cell under its centre. width and height are in pixels.
void ExpectIconPicture(const std::vector<std::uint8_t>& png, const iconfile::IconCells& cells, std::int16_t back,
                       int areaWidth, int areaHeight, int width, int height, bool transparent) {
  // Not const, because operator[] is used below: a chunk that is absent reads as an empty vector
  // and fails its comparison instead of throwing.
  auto chunks = Chunks(png);
  // Guards the two indexed reads that follow. An ASSERT in this helper leaves only the helper; the
  // calling test goes on.
  ASSERT_EQ(chunks["IHDR"].size(), 13u);
  EXPECT_EQ(chunks["IHDR"][8], 4) << "bit depth";
  EXPECT_EQ(chunks["IHDR"][9], 3) << "colour type: palette";
  std::vector<std::uint8_t> palette;
  for (const palette::Rgb& c : kEditorColours) palette.insert(palette.end(), {c.r, c.g, c.b});
  EXPECT_EQ(chunks["PLTE"], palette);
  if (transparent) {
    // tRNS lists one alpha value per palette entry and may end early, the rest counting as opaque.
    // It therefore needs to reach just as far as the back colour: for 6, six times 255 and then 0.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(back) + 1, 255);
    alpha.back() = 0;
    EXPECT_EQ(chunks["tRNS"], alpha);
  } else {
    EXPECT_FALSE(chunks.contains("tRNS"));
  }

  const auto image = tesserak::testing::DecodePng(png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, width);
  ASSERT_EQ(image->height, height);
  // The decoder gives a fourth channel when the image has transparency, and the pixel index below
  // steps by this number.
  ASSERT_EQ(image->channels, transparent ? 4 : 3);
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The centre of pixel x lies at x + 0.5, scaled from pixels to cells. Enlarged by 3, pixel 5
      // gives 5.5 * 40 / 120 = 1.83, cell 1; shrunk from 40 cells to 16 pixels, pixel 0 gives 0.5
      // * 40 / 16 = 1.25, also cell 1. The result stays below areaWidth because x + 0.5 is below
      // width.
      const auto cellX = static_cast<std::size_t>((x + 0.5) * areaWidth / width);
      const auto cellY = static_cast<std::size_t>((y + 0.5) * areaHeight / height);
      // Cells are stored by column first, pixels by row.
      const int colour = cells[cellX][cellY];
      const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * width + x) * image->channels];
      const palette::Rgb want = kEditorColours[colour];
      wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
      // Other cells must stay fully opaque, so a picture that hides too much fails as well.
      if (transparent) wrong += p[3] != (colour == back ? 0 : 255);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from their cell";
}

// The written file is judged twice: by ExpectIconPicture, which works out each pixel from the
// cells, and by RenderIcon, which draws the same settings as an RGB image. An error common to both
// drawing routines is still caught by the first.
TEST(Tes2png, ThePictureShowsEveryCellInTheEditorsColours) {
  for (int c = 0; c < 16; ++c) EXPECT_EQ(palette::StandardColour(c), kEditorColours[c]) << "colour " << c;

  TempFolder dir;
  const std::int16_t back = 6;
  const iconfile::IconCells cells = PatternCells();
  WriteBytes(dir / "ICON.TES", iconfile::Serialize(back, cells));
  iconfile::IconImage icon;
  icon.cells = cells;
  icon.backColour = back;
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
      {{"--area=7x5", "--scale", "64", "--transparent"}, 64, 7, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {dir / "ICON.TES", dir / "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = Tes2png(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto png = ReadBytes(dir / "out.png");
    ExpectIconPicture(png, cells, back, c.width, c.height, c.width * c.scale, c.height * c.scale, c.transparent);

    // The same picture, pixel for pixel, as the RGB image earlier versions wrote.
    const auto parsed = tes2png::ParseArguments(args);
    // ParseArguments returns a variant, and std::get would throw if it held something else.
    ASSERT_TRUE(std::holds_alternative<tes2png::Options>(parsed));
    const imageio::RgbImage rgb = tes2png::RenderIcon(icon, std::get<tes2png::Options>(parsed).render);
    const auto decoded = tesserak::testing::DecodePng(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->channels, rgb.channels);
    EXPECT_TRUE(decoded->pixels == rgb.pixels);
  }
}

// Compares the encoded sizes of one picture drawn as an RGB and as a palette image, for an icon
// with large even areas and for one that hardly repeats. Both go through EncodePng, so what
// differs is the pixel format.
TEST(Tes2png, PaletteImagesAreMuchSmallerThanRgbOnes) {
  // A drawn icon: a few shapes on the back colour; and one with every cell unlike its neighbours.
  iconfile::IconImage drawn;
  drawn.backColour = 7;
  for (auto& column : drawn.cells) column.fill(7);
  for (int x = 4; x < 36; ++x) {
    for (int y = 6; y < 30; ++y) drawn.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = static_cast<std::int16_t>(x < 20 ? 1 : 14);
  }
  for (int i = 0; i < 40; ++i) drawn.cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(39 - i)] = 0;
  iconfile::IconImage busy;
  busy.cells = PatternCells();
  // At scale 1 the palette (60 bytes) takes up about what the pixels save.
  for (const iconfile::IconImage* icon : {&drawn, &busy}) {
    for (const int scale : {2, 4, 8}) {
      for (const bool transparent : {false, true}) {
        tes2png::RenderSettings settings;
        settings.scale = scale;
        settings.transparent = transparent;
        const auto rgb = imageio::EncodePng(tes2png::RenderIcon(*icon, settings));
        const auto indexed = imageio::EncodePng(tes2png::RenderIndexed(*icon, settings));
        ASSERT_TRUE(rgb && indexed);
        // At scale 2 a picture is 80 x 80 pixels, and the 60 bytes of palette still weigh on it;
        // from scale 4, with four times the pixels or more, 55 percent is asked for.
        const std::size_t percent = scale == 2 ? 80 : 55;
        EXPECT_LT(indexed->size() * 100, rgb->size() * percent)
            << "scale " << scale << (transparent ? ", transparent: " : ": ") << indexed->size() << " / " << rgb->size();
      }
    }
  }
}

// The expected sizes use a whole scale where one fits: 128 / 40 is 3, so 120; the 32x16 area at
// 100 gets 3 as well, so 96 x 48. Where none fits, the longer side takes the size asked for, 32x16
// at 16 becoming 16 x 8.
TEST(Tes2png, SizeGivesTheLargestPictureThatFits) {
  TempFolder dir;
  const std::int16_t back = 9;
  const iconfile::IconCells cells = PatternCells();
  WriteBytes(dir / "ICON.TES", iconfile::Serialize(back, cells));
  struct Case {
    int size;
    std::string area;  // empty: the whole icon
    int width, height;
  };
  const Case cases[] = {
      {40, "", 40, 40},       {48, "", 40, 40},     {100, "", 80, 80},      {128, "", 120, 120},
      {256, "", 240, 240},    {1000, "", 1000, 1000},
      // Smaller than the icon: shrunk, one cell a pixel at most.
      {32, "", 32, 32},       {16, "", 16, 16},     {8, "", 8, 8},          {1, "", 1, 1},
      {16, "16x16", 16, 16},  {48, "16x16", 48, 48}, {8, "16x16", 8, 8},    {100, "32x16", 96, 48},
      {16, "32x16", 16, 8},   {31, "40x1", 31, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--size " + std::to_string(c.size) + " " + c.area);
    std::vector<std::string> args = {dir / "ICON.TES", dir / "thumb.png", "--size", std::to_string(c.size)};
    if (!c.area.empty()) args.insert(args.end(), {"--area", c.area});
    const RunResult run = Tes2png(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto png = ReadBytes(dir / "thumb.png");
    // auto copies the data out of the map, which is a temporary and gone after this line.
    auto header = Chunks(png)["IHDR"];
    ASSERT_EQ(header.size(), 13u);
    const auto bigEndian = [&](std::size_t at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(bigEndian(0), c.width);
    EXPECT_EQ(bigEndian(4), c.height);
    EXPECT_LE(std::max(bigEndian(0), bigEndian(4)), c.size);
    if (c.size > 256) continue;  // its size is enough
    const int areaWidth = c.area.empty() ? 40 : std::stoi(c.area);
    const int areaHeight = c.area.empty() ? 40 : std::stoi(c.area.substr(c.area.find('x') + 1));
    // The last argument is true though no case passes --transparent: --size turns it on.
    ExpectIconPicture(png, cells, back, areaWidth, areaHeight, c.width, c.height, true);
  }
  // Only parsed, so a.tes need not exist. 4096 is the largest size accepted; 4097 is refused in
  // the failure cases below.
  const auto largest = tes2png::ParseArguments({"a.tes", "--size", "4096"});
  ASSERT_TRUE(std::holds_alternative<tes2png::Options>(largest));
  tes2png::RenderSettings settings = std::get<tes2png::Options>(largest).render;
  EXPECT_EQ(settings.size, 4096);
  EXPECT_TRUE(settings.transparent);
  // With 40 x 8 cells the width decides: 4096 / 40 gives 102, and 8 * 102 is 816.
  settings.areaHeight = 8;
  EXPECT_EQ(tes2png::SizeOfPicture(settings).width, 4080);
  EXPECT_EQ(tes2png::SizeOfPicture(settings).height, 816);
}

// The run is made as an ordinary user because root passes permission checks, which would make the
// read-only folder meaningless. The permissions are set before the run, and the image is examined
// afterwards by the test itself.
TEST(Tes2png, AThumbnailerRunReadsFromAnyFolderAndWritesANewImage) {
  // As a file manager runs it: an icon in a folder the user may not write, an
  // image name in the thumbnail folder that does not exist yet.
  TempFolder dir;
  fs::create_directories(dir / "shared/icons");
  fs::create_directories(dir / "thumbnails");
  WriteBytes(dir / "shared/icons/Disk Icon.TES", iconfile::Serialize(0, PatternCells()));
  fs::permissions(dir / "", fs::perms::all);
  fs::permissions(dir / "shared/icons", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
  fs::permissions(dir / "thumbnails", fs::perms::all);
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    std::ostringstream out, err;
    // The messages stay behind in local streams; only the exit code comes back.
    return RunTes2png({"--size", "256", dir / "shared/icons/Disk Icon.TES", dir / "thumbnails/x.png"}, out, err);
  });
  fs::permissions(dir / "shared/icons", fs::perms::owner_all);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
  const auto image = tesserak::testing::DecodePng(ReadBytes(dir / "thumbnails/x.png"));
  ASSERT_TRUE(image);
  // 256 / 40 gives a scale of 6, and 6 * 40 is 240. The fourth channel comes from --size, which
  // makes the back colour transparent.
  EXPECT_EQ(image->width, 240);
  EXPECT_EQ(image->channels, 4);
}

// Builds an old-format file by hand: signature line, back colour 1, then 20 columns of 20 cells of
// colour 14, each column closed by CR LF. The single run leaves out the output name, so it also
// tests how the name is formed.
TEST(Tes2png, DefaultNameAndVersionOneFiles) {
  TempFolder dir;
  // A version 1 file: 20 x 20 cells; the rest of the picture is the back colour.
  iconfile::OffsetGenerator offsets;
  // The reader has to draw the same offsets to undo them, so the sequence starts from reset and is
  // drawn in file order: back colour, then the cells down each column.
  offsets.reset();
  std::vector<std::uint8_t> v1(iconfile::kSignatureV1.begin(), iconfile::kSignatureV1.end());
  v1.insert(v1.end(), {13, 10});
  v1.push_back(static_cast<std::uint8_t>(1 + offsets.draw(5)));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) v1.push_back(static_cast<std::uint8_t>(14 + offsets.draw(10)));
    v1.insert(v1.end(), {13, 10});
  }
  WriteBytes(dir / "old.icon.TES", v1);

  const RunResult run = Tes2png({dir / "old.icon.TES"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto image = tesserak::testing::DecodePng(ReadBytes(dir / "old.icon.png"));
  ASSERT_TRUE(image) << "the default name is the input's with .png";
  ASSERT_EQ(image->width, 40);
  const auto at = [&](int x, int y) { return image->pixels[(static_cast<std::size_t>(y) * 40 + x) * 3 + 2]; };
  EXPECT_EQ(at(0, 0), kEditorColours[14].b);
  // (19, 19) is the last cell the file holds and (20, 0) the first one beyond its columns, so the
  // pair pins down the border.
  EXPECT_EQ(at(19, 19), kEditorColours[14].b);
  EXPECT_EQ(at(20, 0), kEditorColours[1].b);
  EXPECT_EQ(at(39, 39), kEditorColours[1].b);

  EXPECT_EQ(tes2png::DefaultOutputName("icons/DISK.TES"), "icons/DISK.png");
  EXPECT_EQ(tes2png::DefaultOutputName("FOLDER"), "FOLDER.png");
  EXPECT_EQ(tes2png::DefaultOutputName("a.dir/x"), "a.dir/x.png");
}

// x.tes is not created here, yet --version after it succeeds: the option is answered without
// opening an input.
TEST(Tes2png, HelpAndVersionGoToStandardOutput) {
  const RunResult help = Tes2png({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: tes2png [OPTION]... ICON.TES [OUT.png]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const RunResult version = Tes2png({"x.tes", "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tes2png (Tesserak) ", 0), 0u) << version.out;
}

// The exit codes sort the failures: 1 when the input cannot be opened, 2 when its content is no
// good icon, 3 when the picture cannot be written, 4 for the command line. The rows with code 4
// use names this test never creates, which shows that arguments are judged before anything is
// opened.
TEST(Tes2png, FailuresGiveOneLineAndTheirExitCodeAndWriteNothing) {
  TempFolder dir;
  const auto good = iconfile::Serialize(7, PatternCells());
  WriteBytes(dir / "good.tes", good);
  auto truncated = good;
  truncated.resize(900);
  WriteBytes(dir / "short.tes", truncated);
  auto outOfRange = good;
  // One stored byte is raised far enough that it no longer decodes to a colour; the length and the
  // signature stay right.
  outOfRange[100] = 200;
  WriteBytes(dir / "range.tes", outOfRange);
  auto wrongCase = good;
  wrongCase[2] = 'O';  // "QOrvin's ..."
  WriteBytes(dir / "case.tes", wrongCase);
  WriteBytes(dir / "empty.tes", {});
  fs::create_directory(dir / "folder.tes");
  fs::create_directory(dir / "folder.png");
  // The old image is a marker: each run that names kept.png has to leave these three bytes as they
  // are.
  const std::vector<std::uint8_t> oldPng = {'o', 'l', 'd'};
  WriteBytes(dir / "kept.png", oldPng);

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::string out = dir / "kept.png";
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Tes2png(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err.rfind("tes2png: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(out), oldPng) << "the old image stays";
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.tes"));
  EXPECT_FALSE(fs::exists(dir / "no"));

  // Here the arguments and the icon are good, and only the writing fails, through the file
  // operations handed in.
  FailingWrites failing;
  const RunResult full = Tes2png({dir / "good.tes", out}, failing);
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err, "tes2png: cannot write " + out + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(out), oldPng);
  // The eight are five .tes files, the two folders and kept.png; a temporary file would be the
  // ninth.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir / "")), fs::directory_iterator()), 8)
      << "no temporary file left behind";

  // "--" ends the options: a file may begin with a dash.
  WriteBytes(dir / "-x.tes", good);
  const RunResult dashed = Tes2png({"--scale", "2", "--", dir / "-x.tes"});
  EXPECT_EQ(dashed.code, 0) << dashed.err;
  EXPECT_TRUE(fs::exists(dir / "-x.png"));
}

// args is pasted into the shell line as it stands, so callers quote names themselves; the two
// redirect targets are quoted here. The program's own exit code is returned, or -1 when the shell
// did not exit normally.
int RunProgram(const std::string& args, const std::string& errFile, const std::string& outFile = "/dev/null") {
  const std::string command = std::string("'") + TES2PNG_PATH + "' " + args + " >'" + outFile + "' 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The output can be the input under another name: the same path, the default name, a symbolic link
// on either side, a hard link, or an open descriptor. Comparing path texts would miss the links,
// and a hard link does not even have a target to follow.
TEST(Tes2png, NeverWritesOverItsInput) {
  TempFolder dir;
  const auto icon = iconfile::Serialize(3, PatternCells());
  WriteBytes(dir / "a.TES", icon);
  WriteBytes(dir / "icon.png", icon);  // an icon file whose default output name is its own
  fs::create_symlink("a.TES", dir / "link.png");
  fs::create_hard_link(dir / "a.TES", dir / "hard.png");
  fs::create_symlink("icon.png", dir / "to-icon.TES");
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
  // With - there is no input name to compare, only the descriptor.
  EXPECT_EQ(RunTes2png({"-", dir / "icon.png"}, out, err, fileio::SystemFileOps(), fd), 3);
  EXPECT_EQ(err.str(), "tes2png: cannot write " + (dir / "icon.png") + ": it is the icon file itself\n");
  ::close(fd);
  EXPECT_EQ(ReadBytes(dir / "a.TES"), icon);
  EXPECT_EQ(ReadBytes(dir / "icon.png"), icon);
  // Putting a new file in place of the link would leave a.TES whole but lose the link.
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  // The two icon files, two symbolic links and the hard link.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir / "")), fs::directory_iterator()), 5);
}

TEST(Tes2png, NamesTheSystemRefusesCannotBeOpened) {
  TempFolder dir;
  fs::create_symlink("loop.TES", dir / "loop.TES");
  // 300 characters exceed the usual limit of 255 for one name, whereas the path built next has
  // short parts and is too long only as a whole.
  const std::string longName = dir / std::string(300, 'n');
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
  // Everyone may enter and write the outer folder, so the refusals below can only come from the
  // closed one.
  fs::permissions(dir / "", fs::perms::all);
  fs::permissions(dir / "closed", fs::perms::none);
  // The callback's numbers say which check failed: 1 and 2 for reading from the closed folder, 3
  // and 4 for writing to it, 0 when all held.
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    std::ostringstream out, err;
    if (RunTes2png({dir / "closed/x.TES", dir / "out.png"}, out, err) != 1) return 1;
    if (err.str() != "tes2png: cannot open " + (dir / "closed/x.TES") + ": Permission denied\n") return 2;
    err.str("");
    if (RunTes2png({dir / "ok.TES", dir / "closed/x.png"}, out, err) != 3) return 3;
    if (err.str() != "tes2png: cannot write " + (dir / "closed/x.png") + ": Permission denied\n") return 4;
    return 0;
  });
  // Without permission to enter, the folder's content could not be cleared away.
  fs::permissions(dir / "closed", fs::perms::owner_all);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
}

// A stream whose every write fails, as on a full disk.
class FullDevice : public std::streambuf {
 protected:
  // No buffer is set, so single characters arrive here and longer text in xsputn; eof here, or a
  // count of 0 there, makes the ostream mark itself as failed.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Tes2png, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    FullDevice full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunTes2png({option}, out, err), 3) << option;
    EXPECT_EQ(err.str().rfind("tes2png: cannot write to standard output", 0), 0u) << err.str();
  }
  TempFolder dir;
  // /dev/full can be opened but refuses each write with ENOSPC, so the real program can be held to
  // the whole message, reason included; above, only its beginning is compared.
  EXPECT_EQ(RunProgram("--help", dir / "err", "/dev/full"), 3);
  const auto err = ReadBytes(dir / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()), "tes2png: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(RunProgram("--version", dir / "err", "/dev/full"), 3);
}

TEST(Tes2png, TheProgramTakesUtf8NamesAndEndsWithItsExitCodes) {
  TempFolder dir;
  const std::string name = dir / "Ikone grün.TES";
  WriteBytes(name, iconfile::Serialize(0, PatternCells()));
  EXPECT_EQ(RunProgram("'" + name + "' --scale 2", dir / "err"), 0);
  const auto image = tesserak::testing::DecodePng(ReadBytes(dir / "Ikone grün.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 80);

  EXPECT_EQ(RunProgram("'" + (dir / "none.tes") + "'", dir / "err"), 1);
  // err holds the message of the previous run, a text that is no icon. This run's own messages go
  // to err2, because the shell empties a redirect target before the program starts.
  EXPECT_EQ(RunProgram("'" + (dir / "err") + "' '" + (dir / "x.png") + "'", dir / "err2"), 2);
  EXPECT_EQ(RunProgram("'" + name + "' '" + (dir / "none/x.png") + "'", dir / "err"), 3);
  // No arguments at all is a command line error; its message has replaced the earlier one in err.
  EXPECT_EQ(RunProgram("", dir / "err"), 4);
  const auto err = ReadBytes(dir / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()).rfind("tes2png: no icon file given", 0), 0u);
}

TEST(Tes2png, DashIsStandardInputAndOutput) {
  TempFolder dir;
  const std::int16_t back = 2;
  const iconfile::IconCells cells = PatternCells();
  const auto icon = iconfile::Serialize(back, cells);
  WriteBytes(dir / "ICON.TES", icon);
  // Each call gets its own pipe, filled in advance, whose descriptor takes the place of standard
  // input; the object has to live until the run is over.
  const auto run = [&](const std::vector<std::string>& args, const std::vector<std::uint8_t>& input) {
    const FilledPipe pipe(input);
    std::ostringstream out, err;
    RunResult result;
    result.code = RunTes2png(args, out, err, fileio::SystemFileOps(), pipe.fd());
    result.out = out.str();
    result.err = err.str();
    return result;
  };
  const auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };

  // From standard input to standard output, the default for "-".
  for (const auto& args : {std::vector<std::string>{"-"}, {"-", "-"}, {"--transparent", "--", "-"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult piped = run(args, icon);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    ExpectIconPicture(bytesOf(piped.out), cells, back, 40, 40, 40, 40, args.size() == 3);
  }
  const RunResult toFile = run({"-", dir / "in.png", "--scale", "2"}, icon);
  ASSERT_EQ(toFile.code, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  ExpectIconPicture(ReadBytes(dir / "in.png"), cells, back, 40, 40, 80, 80, false);
  const RunResult fromFile = run({dir / "ICON.TES", "-", "--size", "16"}, {});
  ASSERT_EQ(fromFile.code, 0) << fromFile.err;
  ExpectIconPicture(bytesOf(fromFile.out), cells, back, 40, 40, 16, 16, true);
  EXPECT_FALSE(fs::exists(dir / "ICON.png")) << "nothing but standard output written";

  // Failures name the stream.
  auto wrongCase = icon;
  wrongCase[2] = 'O';
  auto shortIcon = icon;
  shortIcon.resize(1000);
  const std::pair<std::vector<std::uint8_t>, std::string> damaged[] = {
      {{}, "tes2png: standard input is not a Tesserak icon file (no icon file signature line)\n"},
      {wrongCase, "tes2png: standard input is not a Tesserak icon file (no icon file signature line)\n"},
      {shortIcon, "tes2png: standard input is damaged: the file ends before its last cell\n"},
  };
  for (const auto& [input, message] : damaged) {
    const RunResult failed = run({"-"}, input);
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.err, message);
    // Nothing has been sent after these failures, so they are found before the first byte of a
    // picture goes out.
    EXPECT_EQ(failed.out, "");
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunTes2png({"-", dir / "x.png"}, out, err, fileio::SystemFileOps(), -1), 1);
  EXPECT_EQ(err.str(), "tes2png: cannot open standard input: Bad file descriptor\n");
  FullDevice full;
  std::ostream fullOut(&full);
  // Cleared, because the message of the run before would otherwise come first.
  err.str("");
  EXPECT_EQ(RunTes2png({dir / "ICON.TES", "-"}, fullOut, err), 3);
  EXPECT_EQ(err.str().rfind("tes2png: cannot write to standard output", 0), 0u) << err.str();
  EXPECT_EQ(dir.entries(), 2);
}

// Runs a shell command in which $T is the program; its exit code.
int Shell(const std::string& script) {
  const std::string command = std::string("T='") + TES2PNG_PATH + "'; " + script;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tes2png, TheProgramReadsAndWritesPipes) {
  TempFolder dir;
  const std::int16_t back = 12;
  const iconfile::IconCells cells = PatternCells();
  auto icon = iconfile::Serialize(back, cells);
  WriteBytes(dir / "ICON.TES", icon);
  // Stray bytes after the last column are allowed, up to the size limit.
  icon.resize(iconfile::kMaxIconFileSize, 'x');
  WriteBytes(dir / "largest.TES", icon);
  // largest.TES is exactly at the limit and must be read; this one is a single byte over and must
  // be refused.
  icon.push_back('x');
  WriteBytes(dir / "too-large.TES", icon);
  const std::string in = "'" + (dir / "ICON.TES") + "'";
  const std::string err = " 2>'" + (dir / "err") + "'";

  EXPECT_EQ(Shell("cat " + in + " | \"$T\" -" + err + " >'" + (dir / "a.png") + "'"), 0);
  ExpectIconPicture(ReadBytes(dir / "a.png"), cells, back, 40, 40, 40, 40, false);
  // cat is the last command and decides the pipeline's status, so the program's code is caught
  // with echo $? in a file.
  EXPECT_EQ(Shell("{ \"$T\" " + in + " - --scale 3" + err + "; echo $? >'" + (dir / "code") + "'; } | cat >'" +
                  (dir / "b.png") + "'"),
            0);
  EXPECT_EQ(TextOf(dir / "code"), "0\n");
  ExpectIconPicture(ReadBytes(dir / "b.png"), cells, back, 40, 40, 120, 120, false);
  EXPECT_EQ(Shell("cat '" + (dir / "largest.TES") + "' | \"$T\" - '" + (dir / "c.png") + "' --size 48" + err), 0);
  ExpectIconPicture(ReadBytes(dir / "c.png"), cells, back, 40, 40, 40, 40, true);
  EXPECT_EQ(TextOf(dir / "err"), "");

  EXPECT_EQ(Shell("cat '" + (dir / "too-large.TES") + "' | \"$T\" - '" + (dir / "d.png") + "'" + err), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: standard input is damaged: larger than 1 MiB\n");
  EXPECT_EQ(Shell("\"$T\" - '" + (dir / "d.png") + "' </dev/zero" + err), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: standard input is damaged: larger than 1 MiB\n");
  EXPECT_FALSE(fs::exists(dir / "d.png"));
  EXPECT_EQ(Shell("\"$T\" " + in + " - >/dev/full" + err), 3);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: cannot write to standard output: No space left on device\n");

  // A named pipe, its writer started first or not.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string fifo = "'" + (dir / "fifo") + "'";
  // No output name is given, so the picture lands in fifo.png beside the pipe.
  const std::string readFifo = "\"$T\" " + fifo + " --transparent" + err;
  // The shell's last status would be that of wait, hence the detour through code. cat is in the
  // background because its open blocks until the program opens the pipe to read.
  EXPECT_EQ(Shell("cat " + in + " >" + fifo + " & " + readFifo + "; code=$?; wait; exit $code"), 0);
  ExpectIconPicture(ReadBytes(dir / "fifo.png"), cells, back, 40, 40, 40, 40, true);
  // Removed so that the next run cannot pass on this run's picture.
  fs::remove(dir / "fifo.png");
  // Reader first this time: $! is the program's process, and wait $! returns its code.
  EXPECT_EQ(Shell(readFifo + " & cat " + in + " >" + fifo + "; wait $!"), 0);
  ExpectIconPicture(ReadBytes(dir / "fifo.png"), cells, back, 40, 40, 40, 40, true);
  fs::remove(dir / "fifo.png");
  EXPECT_EQ(Shell("cat '" + (dir / "too-large.TES") + "' >" + fifo + " 2>/dev/null & " + readFifo + "; code=$?; wait; exit $code"), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: " + (dir / "fifo") + " is damaged: larger than 1 MiB\n");
  EXPECT_FALSE(fs::exists(dir / "fifo.png"));
}

}  // namespace
