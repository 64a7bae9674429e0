// The source file dialog and the writing of generated programs from the editor.
#include <cerrno>

#include "editor/source_text.h"
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/generated_programs.h"

namespace tesserak::testing {
namespace {

using platform::HeadlessBackend;

// The option dots of the three languages.
struct Target {
  // This string goes unchanged to GenerateSourceText, so one Target gives both the dot to click
  // and the text to expect.
  const char* language;
  Box dot;
};
constexpr Target kBasic{"QB", layout::kQuickBasicDot}, kPascal{"TP7", layout::kTurboPascalDot},
    kC{"TC3", layout::kTurboCDot};

// Makes dir the current folder for the run, since the dialog takes 12 characters.
class InFolder {
 public:
  // The initialiser reads the current folder before the body changes it, so old_ holds the folder
  // to go back to. The tests declare this after their TempDir: locals are destroyed in reverse
  // order, so the run has left the folder by the time the TempDir goes.
  explicit InFolder(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Clicks a language's option dot and waits for its dialog.
HeadlessBackend& OpenDialog(EditorRun& run, const Target& t) { return ClickOn(run.script(), t.dot).wait(300); }

// The screen under the dialog.
std::vector<int> DialogArea(const EditorRun& run) {
  std::vector<int> v;
  // Both loops include their last value, because a Box reaches x + width and y + height. The
  // dialog's box {230, 180, 160, 70} therefore covers 161 by 71 pixels. The message box starts at
  // the same corner and is only 30 high, so this area covers it too.
  for (int y = 180; y <= 250; ++y)
    for (int x = 230; x <= 390; ++x) v.push_back(run.pixel(x, y));
  return v;
}

// The editor state generation must leave alone.
struct Snapshot {
  editor::Canvas canvas;
  std::int16_t back;
  bool saved, blank;
  std::string fileName;
  // The defaulted comparison takes in each member, so a field added to Snapshot is compared
  // without further work, as long as Take fills it.
  bool operator==(const Snapshot&) const = default;
};
// The result holds copies, so later changes to the editor's state do not reach a snapshot already
// taken.
Snapshot Take(const editor::EditorState& s) { return {s.canvas, s.backColour, s.saved, s.blank, s.fileName}; }

std::size_t FilesIn(const std::filesystem::path& dir) {
  // Counts the entries directly in dir. A temporary file left behind by a write would raise the
  // number, which is what the callers look for.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(SourceDialog, TypedNameGetsTheExtensionAndTheProgram) {
  const struct {
    Target target;
    const char* typed;
    const char* file;
    const char* extension;
  } cases[] = {
      {kBasic, "ICON", "ICON.BAS", ".BAS"},
      {kPascal, "A.X", "A.X.PAS", ".PAS"},  // a typed extension stays in front
      {kC, "ICON", "ICON.C", ".C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    InFolder in(dir.path());
    // A loaded icon, so the saved flag is set and must stay set.
    iconfile::IconCells cells{};
    // A 9 by 5 patch of mixed colours on a field of 2, the same background that goes to Serialize
    // and later to GenerateSourceText. Cell (8, 4), for example, gets (8 + 8) % 16 = 0.
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 40; ++y) cells[x][y] = static_cast<std::int16_t>(x < 9 && y < 5 ? (x + 2 * y) % 16 : 2);
    WriteBytes("in.tes", iconfile::Serialize(2, cells));
    EditorRun run;
    // The callbacks fill before and under while runUntilStop plays the script. Both must outlive
    // that call, and code outside a callback may read them only after it.
    Snapshot before;
    std::vector<int> under;
    Command(run.script().wait(10), layout::kOpenFrame);
    TypeLine(run.script(), "in.tes").wait(100).call([&] {
      before = Take(run.state());
      under = DialogArea(run);
      EXPECT_TRUE(before.saved);
    });
    // This runs while the dialog is open and before the name is typed, so the entry field is still
    // empty.
    OpenDialog(run, c.target).call([&] {
      EXPECT_EQ(run.pixel(236, 186), 5) << "magenta panel";
      EXPECT_EQ(run.pixel(230, 180), 15) << "raised outer edge";
      EXPECT_EQ(run.pixel(232, 182), 0) << "sunken inner edge";
      EXPECT_TRUE(run.textDrawn(245, 195, 11, "Source File Name"));
      EXPECT_TRUE(run.textDrawn(352, 222, 7, c.extension));
      EXPECT_EQ(run.pixel(300, 228), 7) << "empty entry field";
    });
    TypeLine(run.script(), c.typed);
    // Once the message has gone, the pixels must equal those taken before the dialog opened. This
    // shows that both windows put back what they covered.
    ExpectMessage(run, "File Created !").wait(100).call([&] { EXPECT_EQ(DialogArea(run), under); }).stop();
    run.runUntilStop();

    // The saved flag was set by loading in.tes, so equality also means that generating a program
    // did not clear it.
    EXPECT_EQ(Take(run.state()), before);
    // The name is relative, so this works only while InFolder is in effect.
    EXPECT_EQ(ReadText(c.file), editor::GenerateSourceText(before.canvas, 2, c.target.language));
    // The two files are in.tes and the generated program.
    EXPECT_EQ(FilesIn(dir.path()), 2u);
    EXPECT_EQ(run.host.platform().liveSavedAreas(), 0);
  }
}

TEST(SourceDialog, EscAndEmptyNameWriteNothing) {
  TempDir dir;
  InFolder in(dir.path());
  EditorRun run;
  std::vector<int> under;
  run.script().wait(10);
  Paint(run, 4, {{3, 3}}).call([&] { under = DialogArea(run); });
  // Key 27 is Esc. Typing "AB" first shows that Esc drops a name already begun instead of using
  // it.
  OpenDialog(run, kC).type("AB").key(27).wait(50);
  ExpectMessage(run, "Bad File Name !").wait(100).call([&] { EXPECT_EQ(DialogArea(run), under); });
  OpenDialog(run, kBasic);
  // An empty line closes the dialog silently, unlike Esc, which brings up a message.
  TypeLine(run.script(), "").wait(300).call([&] {
    EXPECT_FALSE(run.messageShowing());
    EXPECT_EQ(DialogArea(run), under);
  });
  run.script().stop();
  run.runUntilStop();
  EXPECT_EQ(FilesIn(dir.path()), 0u);
  EXPECT_EQ(run.host.platform().liveSavedAreas(), 0);
}

// File operations that fail at one step of a safe write.
class FailingOps : public fileio::FileOps {
 public:
  explicit FailingOps(fileio::WriteStep step) : step_(step) {}
  int create(const std::filesystem::path& p, unsigned mode) override {
    // Fails without calling the real create, so no file appears at this step.
    return fails(fileio::WriteStep::kCreate, EACCES) ? -1 : FileOps::create(p, mode);
  }
  // With kWrite chosen, a request above 100 bytes really writes at most 100 and returns that short
  // count; a smaller one fails. A caller that goes on with the rest of 250 bytes gets 100, 100 and
  // then -1 for the last 50.
  long write(int fd, const std::uint8_t* d, std::size_t n) override {
    // Part of the program goes out, then the disk is full.
    if (step_ == fileio::WriteStep::kWrite && n > 100) return FileOps::write(fd, d, 100);
    return fails(fileio::WriteStep::kWrite, ENOSPC) ? -1 : FileOps::write(fd, d, n);
  }
  int sync(int fd) override { return fails(fileio::WriteStep::kSync, EIO) ? -1 : FileOps::sync(fd); }
  int close(int fd) override {
    // The real close comes first even when a failure is to be reported, so the descriptor is not
    // leaked.
    const int r = FileOps::close(fd);
    return fails(fileio::WriteStep::kClose, EIO) ? -1 : r;
  }
  int rename(const std::filesystem::path& a, const std::filesystem::path& b) override {
    return fails(fileio::WriteStep::kRename, EXDEV) ? -1 : FileOps::rename(a, b);
  }

 private:
  // Sets errno only for the chosen step, right before the caller returns -1, as a failing system
  // call would.
  bool fails(fileio::WriteStep step, int error) const {
    if (step != step_) return false;
    errno = error;
    return true;
  }
  fileio::WriteStep step_;
};

TEST(SourceFiles, FailedWritesKeepTheEarlierFile) {
  using fileio::WriteStep;
  for (WriteStep step : {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync, WriteStep::kClose, WriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    TempDir dir;
    InFolder in(dir.path());
    const std::string earlier = "an earlier program\r\n";
    WriteText("ICON.C", earlier);
    EditorRun run;
    FailingOps ops(step);
    // The editor keeps a pointer, so ops must live until runUntilStop returns.
    run.editor.fileOps = &ops;
    Snapshot before;
    run.script().wait(10);
    Paint(run, 12, {{30, 20}, {2, 7}}).call([&] { before = Take(run.state()); });
    OpenDialog(run, kC);
    TypeLine(run.script(), "ICON");
    ExpectMessage(run, "Creation Fail !").stop();
    run.runUntilStop();
    // The old text must survive at whichever step the write broke off, kRename included, where the
    // new text had already been written in full.
    EXPECT_EQ(ReadText("ICON.C"), earlier);
    EXPECT_EQ(FilesIn(dir.path()), 1u) << "no temporary file left";
    EXPECT_EQ(Take(run.state()), before);
    // Painting left the icon unsaved, and a failed generation must not mark it as saved.
    EXPECT_FALSE(run.state().saved);
  }
}

TEST(SourceFiles, MissingFolderFailsAndASecondRunReplacesTheFirst) {
  TempDir dir;
  InFolder in(dir.path());
  EditorRun run;
  editor::Canvas first;
  run.script().wait(10);
  // Painting (39, 39) makes the first program carry the full 40 by 40 table. The canvas is copied
  // here because a new icon replaces it later in the script.
  Paint(run, 9, {{39, 39}, {0, 0}}).call([&] { first = run.state().canvas; });
  OpenDialog(run, kPascal);
  // The path has 10 characters, so it fits the 12 of the field; the write fails because the folder
  // does not exist.
  TypeLine(run.script(), "nodir/ICON");
  ExpectMessage(run, "Creation Fail !");
  OpenDialog(run, kPascal);
  TypeLine(run.script(), "ICON");
  ExpectMessage(run, "File Created !").call([&] {
    // Checked inside the script, since the last dialog writes to the same file name.
    EXPECT_EQ(ReadText("ICON.PAS"), editor::GenerateSourceText(first, 7, "TP7"));
  });
  // Back to a small icon: the new program is shorter and must replace the old one whole.
  Command(run.script(), layout::kNewFrame);
  Paint(run, 1, {{1, 1}});
  OpenDialog(run, kPascal);
  TypeLine(run.script(), "ICON");
  ExpectMessage(run, "File Created !").stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(ReadText("ICON.PAS"), editor::GenerateSourceText(s.canvas, s.backColour, "TP7"));
  EXPECT_EQ(editor::FindEmittedArea(s.canvas, s.backColour).lastColumn, 1);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace tesserak::testing
