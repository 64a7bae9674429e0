// Opening, saving and reloading icon files from the editor, and the command line.
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

using platform::HeadlessBackend;

constexpr Box kNew = layout::kNewFrame, kOpen = layout::kOpenFrame, kSave = layout::kSaveFrame,
              kSaveAs = layout::kSaveAsFrame;


// The file name bar holds no text.
bool FileNameBarEmpty(const EditorRun& run) {
  const Box inside = layout::kFileNameField.inset(2);
  return run.host.count(inside.x, inside.y, inside.right(), inside.bottom(), 0) == 0;
}

// An icon file with the given back colour and cells, written as the editor would.
std::vector<std::uint8_t> IconFile(std::int16_t back, const std::function<int(int, int)>& cell) {
  iconfile::IconCells cells{};
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) cells[x][y] = static_cast<std::int16_t>(cell(x, y));
  return iconfile::Serialize(back, cells);
}

// The visible canvas as a flat list, for comparisons.
std::vector<int> Visible(const editor::EditorState& s) {
  // The list runs column by column, so cell (x, y) sits at index 40 * x + y, such as 203 for (5,
  // 3). The margin is left out, so a change there does not show in these comparisons.
  std::vector<int> v;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) v.push_back(s.canvas.at(x, y));
  return v;
}

// The script calls only queue steps, which run in order inside runUntilStop. What a call step
// stores, such as painted and first, is filled only then, so it may be read in a later step or
// after the run, not while the script is being built.
TEST(IconFiles, SaveThenOpenGivesTheSameIcon) {
  TempDir dir;
  const std::string name = dir.name("a.tes");
  EditorRun run;
  std::vector<int> painted;
  run.script().wait(10).click(kBack.x, kBack.y).click(SwatchX(1), SwatchY(1)).click(kFront.x, kFront.y);  // back colour 1
  Paint(run, 4, {{0, 0}, {39, 39}, {10, 20}});
  Paint(run, 13, {{5, 5}});
  Command(run.script(), kSave);
  TypeLine(run.script(), name);
  ExpectMessage(run, "File Saved").call([&] {
    EXPECT_TRUE(run.state().saved);
    EXPECT_EQ(run.state().fileName, name);
    painted = Visible(run.state());
  });
  std::vector<std::uint8_t> first;
  run.script().call([&] { first = ReadBytes(name); });
  Command(run.script(), kSave);  // a name is known: no question
  ExpectMessage(run, "File Saved").call([&] { EXPECT_EQ(ReadBytes(name), first) << "saves are byte-identical"; });
  // New empties the canvas before the file is opened, so the final checks cannot pass on cells
  // left over from painting.
  Command(run.script(), kNew).call([&] { EXPECT_TRUE(run.state().blank); });
  Command(run.script(), kOpen);
  TypeLine(run.script(), name).wait(100).stop();
  run.runUntilStop();

  EXPECT_EQ(first.size(), iconfile::kFileSize);
  const auto& s = run.state();
  EXPECT_EQ(Visible(s), painted);
  EXPECT_EQ(s.canvas.at(39, 39), 4);
  EXPECT_EQ(s.canvas.at(5, 5), 13);
  EXPECT_EQ(s.backColour, 1);
  EXPECT_TRUE(s.saved);
  EXPECT_FALSE(s.blank);
  EXPECT_EQ(s.fileName, name);
  EXPECT_TRUE(run.screenShowsCanvas());
}

TEST(IconFiles, Version1FillsTheTopLeftQuarter) {
  TempDir dir;
  const std::string name = dir.name("v1.tes");
  // The bytes are the signature, CR LF, the back colour, then 20 columns of 20 cells, each column
  // ended by CR LF. Colour bytes carry an offset from the generator, line ends do not. The draws
  // are made in file order, back colour first and then down each column, and the reader has to
  // take the same offsets off in that order.
  std::vector<std::uint8_t> bytes(iconfile::kSignatureV1.begin(), iconfile::kSignatureV1.end());
  iconfile::OffsetGenerator gen;
  gen.reset();
  bytes.push_back(13);
  bytes.push_back(10);
  bytes.push_back(static_cast<std::uint8_t>(3 + gen.draw(5)));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) bytes.push_back(static_cast<std::uint8_t>((x + y) % 16 + gen.draw(10)));
    bytes.push_back(13);
    bytes.push_back(10);
  }
  WriteBytes(name, bytes);
  EditorRun run;
  Command(run.script().wait(10), kOpen);
  TypeLine(run.script(), name).wait(100).stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.backColour, 3);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(s.canvas.at(x, y), x < 20 && y < 20 ? (x + y) % 16 : 3) << x << "," << y;
  EXPECT_TRUE(run.screenShowsCanvas());
}

// The load sets back colour 2 and takes the file's cells as they are. If it recoloured the old
// back colour 7 to 2 after the cells were in place, the stripe in row 3 would turn into
// background, which the check of (0, 3) catches.
TEST(IconFiles, LoadWithTheBackBoxPressedKeepsTheLoadedColours) {
  TempDir dir;
  const std::string name = dir.name("b.tes");
  // Back colour 2; a stripe in 7, the editor's back colour before the load.
  WriteBytes(name, IconFile(2, [](int x, int y) { return y == 3 ? 7 : (x == 5 ? 12 : 2); }));
  EditorRun run;
  run.script().wait(10).click(kBack.x, kBack.y);  // Back box pressed in, back colour 7
  Command(run.script(), kOpen);
  TypeLine(run.script(), name).wait(100).call([&] {
    const auto& s = run.state();
    EXPECT_EQ(s.backColour, 2);
    EXPECT_EQ(s.selection, 2);
    EXPECT_TRUE(run.swatchSunken(2));
    EXPECT_EQ(run.sunkenSwatches(), 1);
    EXPECT_EQ(s.canvas.at(0, 3), 7) << "cells of the old back colour stay as in the file";
    EXPECT_EQ(s.canvas.at(5, 0), 12);
  });
  // Clear reloads the same file in the same way.
  run.script().click(SwatchX(7), SwatchY(7)).click(kClear.x, kClear.y).wait(300).stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.backColour, 2);
  EXPECT_EQ(s.canvas.at(0, 3), 7);
  EXPECT_EQ(s.canvas.at(20, 20), 2);
  EXPECT_TRUE(s.saved);
  EXPECT_TRUE(run.screenShowsCanvas());
}

// Equal front and back colours keep the Back box's toggled flag; a load that
// changes the selection then uses it up as the selection update would, so the
// next palette click recolours the loaded background.
TEST(IconFiles, LoadWithTheBackBoxPressedUsesUpTheToggledFlag) {
  // In the first case the file's back colour 2 moves the selection away from 7 and spends the
  // flag, so swatch 5 recolours the background from 2 to 5. In the second the file's 7 equals the
  // selection, the flag stays set, and swatch 5 changes backColour to 5 but leaves the background
  // cells at 7.
  struct Case {
    std::int16_t fileBack;
    bool toggledAfterLoad;
    int backgroundAfterSwatch5;
  };
  for (const Case& c : {Case{2, false, 5}, Case{7, true, 7}}) {
    SCOPED_TRACE(c.fileBack);
    TempDir dir;
    const std::string name = dir.name("t.tes");
    WriteBytes(name, IconFile(c.fileBack, [&](int x, int y) { return x == 5 && y == 5 ? 12 : c.fileBack; }));
    EditorRun run;
    run.script().wait(10).click(SwatchX(7), SwatchY(7)).click(kBack.x, kBack.y).call([&] {
      EXPECT_TRUE(run.state().toggled) << "front colour 7 equals back colour 7";
    });
    Command(run.script(), kOpen);
    TypeLine(run.script(), name).wait(100).call([&] {
      EXPECT_EQ(run.state().backColour, c.fileBack);
      EXPECT_EQ(run.state().toggled, c.toggledAfterLoad);
    });
    run.script().click(SwatchX(5), SwatchY(5)).stop();
    run.runUntilStop();
    const auto& s = run.state();
    EXPECT_EQ(s.backColour, 5);
    EXPECT_FALSE(s.toggled);
    EXPECT_EQ(s.canvas.at(0, 0), c.backgroundAfterSwatch5);
    EXPECT_EQ(s.canvas.at(39, 39), c.backgroundAfterSwatch5);
    EXPECT_EQ(s.canvas.at(5, 5), 12);
    EXPECT_TRUE(run.swatchSunken(5));
    EXPECT_EQ(run.sunkenSwatches(), 1);
    EXPECT_TRUE(run.screenShowsCanvas());
  }
}

// Each case gets a fresh editor with one painted cell, so a load that took over part of a file
// before refusing it would show in the cells, the back colour, the flags or the name.
TEST(IconFiles, RefusedFilesChangeNothing) {
  TempDir dir;
  const auto valid = IconFile(0, [](int x, int y) { return (x * y) % 16; });
  // Replaces the 31 characters of the signature and keeps everything from the CR at index 31 on. A
  // longer line moves the rest: with the trailing blank it has 32 characters, so the CR lands at
  // index 32.
  auto withFirstLine = [&](const std::string& line) {
    std::vector<std::uint8_t> b(line.begin(), line.end());
    b.insert(b.end(), valid.begin() + 31, valid.end());
    return b;
  };
  auto outOfRange = valid;
  // Cells begin at index 34, after the signature, CR LF and the back colour, and a column takes 42
  // bytes with its CR LF. The index is 34 + 294 + 3 = 331, the cell at column 7, row 3.
  outOfRange[34 + 42 * 7 + 3] = 40;  // decodes far above 15
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::vector<std::uint8_t>> bytes;
    const char* message;
  };
  // The truncated file ends inside a column: 900 - 34 = 866 = 20 * 42 + 26, so columns 0..19 are
  // whole and column 20 stops after 26 cells. A reader that filled the canvas as it went would
  // have changed half of it by then.
  const std::vector<Case> cases = {
      {"missing", "none.tes", std::nullopt, "File NOT found !"},
      {"a folder", "folder", std::nullopt, "File NOT found !"},
      {"trailing blank", "blank.tes", withFirstLine("Qorvin's ICON FILE FORMAT VER 2 "), "Invalid Format !"},
      {"other case", "case.tes", withFirstLine("QORVIN'S ICON FILE FORMAT VER 2"), "Invalid Format !"},
      {"LF only", "lf.tes", [&] {
         auto b = valid;
         b.erase(b.begin() + 31);  // the CR after the signature
         return b;
       }(), "Invalid Format !"},
      {"truncated", "short.tes", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 900), "Invalid Format !"},
      {"value out of range", "range.tes", outOfRange, "Invalid Format !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two cases without bytes write nothing: one path does not exist, the other is the
    // directory made above.
    if (c.bytes) WriteBytes(dir.name(c.file), *c.bytes);
    EditorRun run;
    std::vector<int> before;
    run.script().wait(10);
    Paint(run, 4, {{1, 1}}).call([&] { before = Visible(run.state()); });
    Command(run.script(), kOpen);
    TypeLine(run.script(), dir.name(c.file));
    ExpectMessage(run, c.message).wait(100).stop();
    run.runUntilStop();
    const auto& s = run.state();
    EXPECT_EQ(Visible(s), before);
    EXPECT_EQ(s.backColour, 7);
    EXPECT_FALSE(s.saved);
    EXPECT_FALSE(s.blank);
    EXPECT_TRUE(s.fileName.empty());
    EXPECT_TRUE(FileNameBarEmpty(run));
    EXPECT_TRUE(run.screenShowsCanvas());
  }
}

// File operations that fail at one step of a safe write.
class FailingOps : public fileio::FileOps {
 public:
  // Steps other than the chosen one go to the real FileOps, so whatever comes before the failure
  // really happens on disk.
  explicit FailingOps(fileio::WriteStep step) : step_(step) {}
  int create(const std::filesystem::path& p, unsigned mode) override {
    // The comma expression sets errno and yields -1, the way POSIX calls report failure. Nothing
    // is created on this path.
    return step_ == fileio::WriteStep::kCreate ? (errno = EACCES, -1) : FileOps::create(p, mode);
  }
  long write(int fd, const std::uint8_t* d, std::size_t n) override {
    // Half of the data goes out, then the disk is full.
    if (step_ != fileio::WriteStep::kWrite) return FileOps::write(fd, d, n);
    // The first call returns a short count, and written_ marks that it happened: for n = 1000, 500
    // bytes go out and 500 is returned, and the next call gets ENOSPC. One byte cannot be halved,
    // so n = 1 fails at once.
    if (written_ == 0 && n > 1) return written_ = FileOps::write(fd, d, n / 2);
    errno = ENOSPC;
    return -1;
  }
  int sync(int fd) override { return step_ == fileio::WriteStep::kSync ? (errno = EIO, -1) : FileOps::sync(fd); }
  int close(int fd) override {
    // The descriptor is closed for real even when an error is to be reported, so the failing case
    // leaks none.
    const int r = FileOps::close(fd);
    return step_ == fileio::WriteStep::kClose ? (errno = EIO, -1) : r;
  }
  int rename(const std::filesystem::path& a, const std::filesystem::path& b) override {
    return step_ == fileio::WriteStep::kRename ? (errno = EXDEV, -1) : FileOps::rename(a, b);
  }

 private:
  fileio::WriteStep step_;
  long written_ = 0;
};

TEST(IconFiles, FailedSavesKeepTheOldFileAndTheCanvas) {
  using fileio::WriteStep;
  for (WriteStep step : {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync, WriteStep::kClose, WriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    TempDir dir;
    const std::string name = dir.name("old.tes");
    const auto old = IconFile(7, [](int x, int) { return x % 16; });
    WriteBytes(name, old);
    EditorRun run;
    FailingOps ops(step);
    run.editor.fileOps = &ops;
    std::vector<int> before;
    run.script().wait(10);
    Paint(run, 9, {{2, 2}}).call([&] { before = Visible(run.state()); });
    Command(run.script(), kSaveAs);
    TypeLine(run.script(), name);
    ExpectMessage(run, "Saving Fail !").wait(100).stop();
    run.runUntilStop();
    EXPECT_EQ(ReadBytes(name), old);
    // Only old.tes may remain; a temporary file left behind by the failed save would make the
    // count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
    EXPECT_EQ(Visible(run.state()), before);
    EXPECT_FALSE(run.state().saved);
    EXPECT_TRUE(run.state().fileName.empty());
    EXPECT_TRUE(FileNameBarEmpty(run));
  }
}

TEST(IconFiles, SaveIntoMissingFolderFailsAndSaveAsAlwaysAsks) {
  TempDir dir;
  const std::string good = dir.name("g.tes");
  EditorRun run;
  run.script().wait(10);
  Paint(run, 2, {{3, 3}});
  Command(run.script(), kSave);
  TypeLine(run.script(), dir.name("no/such/dir.tes"));
  ExpectMessage(run, "Saving Fail !").call([&] { EXPECT_FALSE(run.state().saved); });
  Command(run.script(), kSave);  // the name was emptied: SAVE asks again
  TypeLine(run.script(), good);
  ExpectMessage(run, "File Saved");
  Command(run.script(), kSaveAs);  // asks even with a name
  TypeLine(run.script(), dir.name("h.tes"));
  ExpectMessage(run, "File Saved").stop();
  run.runUntilStop();
  EXPECT_TRUE(std::filesystem::exists(good));
  EXPECT_EQ(run.state().fileName, dir.name("h.tes"));
  // Nothing was painted between the two saves, so both files hold the same icon and must match
  // byte for byte.
  EXPECT_EQ(ReadBytes(good), ReadBytes(dir.name("h.tes")));
}

// An empty line ends the question with neither a load nor a save, so no message follows. Esc
// differs: the next test shows that it carries on without a name and ends in a failure message.
TEST(IconFiles, EnterOnAnEmptyLineDoesNothing) {
  EditorRun run;
  run.script().wait(10);
  Command(run.script(), kOpen);
  TypeLine(run.script(), "");
  Command(run.script(), kSaveAs);
  TypeLine(run.script(), "").wait(100).stop();
  run.runUntilStop();
  EXPECT_TRUE(run.state().fileName.empty());
  EXPECT_FALSE(run.messageShowing());
}

TEST(IconFiles, EscInTheInputLineNamesNoFile) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // A file saved under a stray relative name would land in the current directory, so the test
  // moves to an empty one where it would show. The setting belongs to the whole process and the
  // last line must restore it; the checks in between use EXPECT, as a failed ASSERT would return
  // before that line.
  std::filesystem::current_path(dir.path());
  EditorRun run;
  run.script().wait(10);
  Paint(run, 5, {{0, 0}});
  Command(run.script(), kOpen).key(27).wait(50);
  ExpectMessage(run, "File NOT found !");
  Command(run.script(), kSaveAs).key(27).wait(50);
  ExpectMessage(run, "Saving Fail !").stop();
  run.runUntilStop();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_TRUE(run.state().fileName.empty());
  std::filesystem::current_path(cwd);
}

TEST(IconFiles, ClearReloadsTheFileWhichCountsAsSaved) {
  TempDir dir;
  const std::string name = dir.name("c.tes");
  WriteBytes(name, IconFile(7, [](int x, int y) { return x == y ? 1 : 7; }));
  EditorRun run;
  Command(run.script().wait(10), kOpen);
  TypeLine(run.script(), name);
  // (0, 5) lies off the diagonal, so the file has 7 there and the painted 4 can be told from the
  // reloaded value.
  Paint(run, 4, {{0, 5}}).call([&] {
    EXPECT_EQ(run.state().canvas.at(0, 5), 4);
    EXPECT_FALSE(run.state().saved) << "painting by hand is unsaved work";
  });
  run.script().click(kClear.x, kClear.y).wait(300).call([&] {
    EXPECT_EQ(run.state().canvas.at(0, 5), 7) << "Clear went back to the file";
    EXPECT_EQ(run.state().canvas.at(6, 6), 1);
    EXPECT_TRUE(run.state().saved);
  });
  run.script().key(27);  // saved: no question
  EXPECT_EQ(run.run(), 0);
}

// The file counts as saved once loaded, but its name is not taken over as it is with OPEN, so both
// fileName and the bar stay empty.
TEST(CommandLine, OneExistingFileIsShownWithoutItsName) {
  TempDir dir;
  const std::string name = dir.name("cl.tes");
  WriteBytes(name, IconFile(1, [](int x, int) { return x < 20 ? 14 : 1; }));
  EditorRun run;
  run.script().wait(10).call([&] {
    EXPECT_EQ(run.state().canvas.at(3, 3), 14);
    EXPECT_TRUE(run.screenShowsCanvas());
    EXPECT_TRUE(run.state().fileName.empty());
    EXPECT_TRUE(FileNameBarEmpty(run));
    EXPECT_FALSE(run.state().blank);
  });
  run.script().key(27);
  EXPECT_EQ(run.run({name}), 0) << "saved: Esc ends without a question";
}

// The space dismisses the message. Esc then asks about saving although nothing was painted,
// because the failed load leaves the canvas neither saved nor blank; N ends the program with exit
// code 0.
TEST(CommandLine, MissingFileReportsAndLeavesTheCanvasUnsaved) {
  EditorRun run;
  run.script().wait(200).call([&] { EXPECT_TRUE(run.showsMessage("File NOT found !")); }).key(' ').wait(100).key(27).wait(
      300);
  run.script().call([&] { EXPECT_EQ(run.pixel(242, 160), 15) << "\" Save Icon ?\" asked"; }).key('N');
  EXPECT_EQ(run.run({"/nonexistent/icon.tes"}), 0);
  EXPECT_FALSE(run.state().blank);
}

// Neither argument is opened, though both name a good file. Its cells hold 3 and those of a new
// editor 7, which tells the two apart, and the canvas stays blank, so Esc ends without a question.
TEST(CommandLine, TwoArgumentsLoadNothing) {
  TempDir dir;
  const std::string name = dir.name("two.tes");
  WriteBytes(name, IconFile(1, [](int, int) { return 3; }));
  EditorRun run;
  run.script().wait(100).call([&] {
    EXPECT_FALSE(run.messageShowing());
    EXPECT_EQ(run.state().canvas.at(0, 0), 7);
    EXPECT_TRUE(run.state().blank);
  });
  run.script().key(27);
  EXPECT_EQ(run.run({name, name}), 0);
}

}  // namespace
}  // namespace tesserak::testing
