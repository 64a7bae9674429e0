// The editor keeping its recovery copy, on the virtual clock: written a
// second after a change and at most once a second, never while idle; removed
// when the icon is saved or blank and when the editor ends; taken by a later
// start, whose newest recovered icon opens; and never taken from an editor
// that runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "editor/copy_folder.h"
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

using platform::HeadlessBackend;

// Notes the virtual time of every copy written (renamed into its folder).
class CopyClock : public fileio::FileOps {
 public:
  CopyClock(EditorRun& run) : run_(run) {}
  int rename(const fs::path& from, const fs::path& to) override {
    const fs::path* folder = CopyFolderOf(run_.editor);
    if (folder && to.parent_path() == *folder) written.push_back(run_.host.nowMs());
    return FileOps::rename(from, to);
  }
  std::vector<double> written;

 private:
  EditorRun& run_;
};

// The copy holds this icon, and there is no other file in the folder.
void ExpectCopy(const editor::Editor& editor, const std::vector<std::uint8_t>& icon) {
  const std::vector<std::string> copies = CopiesOf(editor);
  ASSERT_EQ(copies.size(), 1u) << ::testing::PrintToString(copies);
  EXPECT_EQ(ReadBytes((*CopyFolderOf(editor) / copies[0]).string()), icon);
}

TEST(CopySession, WrittenASecondAfterAChangeAtMostOnceASecondAndNeverWhileIdle) {
  RecoveryRun run;
  run.keepCopies();
  CopyClock clock(run);
  run.editor.fileOps = &clock;
  auto& s = run.script();
  // The cell is painted at the press, 200 ms in.
  s.wait(100).click(SwatchX(4), SwatchY(4)).move(GridX(2), GridY(3)).press().call([&] {
    EXPECT_TRUE(CopiesOf(run.editor).empty()) << "nothing to recover before the press";
  });
  s.wait(50).release().wait(850).call([&] { EXPECT_TRUE(CopiesOf(run.editor).empty()) << "settling"; });
  s.wait(200).call([&] { ExpectCopy(run.editor, RedIcon({{2, 3}})); });
  // Painting on for 4 s, a cell every 100 ms.
  for (int i = 0; i < 40; ++i) s.click(GridX(i), GridY(10), 50, 50);
  double lastChange = 0;
  int deadlineWaits = 0;
  s.call([&] { lastChange = run.host.nowMs(); });
  // The last copy at most a second after the last change, a look at how it
  // went a second after that; then nothing.
  s.wait(2500).call([&] { deadlineWaits = s.waits() - s.waitsWithoutDeadline(); });
  s.wait(30000).call([&] {
    EXPECT_EQ(s.waits() - s.waitsWithoutDeadline(), deadlineWaits) << "idle: no wake-ups";
    std::vector<std::pair<int, int>> painted = {{2, 3}};
    for (int i = 0; i < 40; ++i) painted.push_back({i, 10});
    iconfile::IconCells cells{};
    for (auto& column : cells) column.fill(7);
    for (const auto& [x, y] : painted) cells[x][y] = 4;
    ExpectCopy(run.editor, iconfile::Serialize(7, cells));
  });
  s.key(27).wait(100).key('N');
  EXPECT_EQ(run.run(), 0);
  ASSERT_GE(clock.written.size(), 4u);
  EXPECT_NEAR(clock.written.front(), 1200, 20);
  for (std::size_t i = 1; i < clock.written.size(); ++i) {
    EXPECT_GE(clock.written[i] - clock.written[i - 1], 1000) << "copy " << i;
  }
  EXPECT_GE(clock.written.back(), lastChange - 100);
  EXPECT_LE(clock.written.back(), lastChange + 1000);
  EXPECT_TRUE(CopiesOf(run.editor).empty()) << "ended after the question";
}

TEST(CopySession, GoesWhenTheIconIsSavedOrBlankAndWhenTheEditorEnds) {
  struct Case {
    const char* what;
    std::function<void(RecoveryRun&)> script;  // from a painted icon with its copy
    bool endsItself;                           // else the test ends it with Esc
  };
  const Case cases[] = {
      {"saved", [](RecoveryRun& run) {
         TypeLine(Command(run.script(), layout::kSaveAsFrame), "saved.tes").wait(100).call([&run] {
           EXPECT_TRUE(run.showsMessage("File Saved"));
           EXPECT_TRUE(CopiesOf(run.editor).empty());
         });
         run.script().key(' ').wait(50);
       }, false},
      {"NEW", [](RecoveryRun& run) {
         Command(run.script(), layout::kNewFrame).call([&run] { EXPECT_TRUE(CopiesOf(run.editor).empty()); });
       }, false},
      {"painted back in the back colour", [](RecoveryRun& run) {
         Paint(run, 7, {{2, 3}, {39, 39}}).call([&run] {
           EXPECT_TRUE(CopiesOf(run.editor).empty());
         });
       }, false},
      {"the question answered Yes", [](RecoveryRun& run) {
         TypeLine(run.script().key(27).wait(100).key('Y').wait(800), "yes.tes").wait(100).key(' ');
       }, true},
      {"the question answered No", [](RecoveryRun& run) { run.script().key(27).wait(100).key('N'); }, true},
      {"the question answered Esc", [](RecoveryRun& run) { run.script().key(27).wait(100).key(27); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecoveryRun run;
    run.keepCopies();
    run.paint().wait(1100).call([&run] { ExpectCopy(run.editor, RedIcon({{2, 3}, {39, 39}})); });
    c.script(run);
    if (!c.endsItself) {
      // Still none later; then Esc, answering No should it ask.
      run.script().wait(2000).call([&run] { EXPECT_TRUE(CopiesOf(run.editor).empty()); }).key(27).wait(100).key('N');
    }
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(CopiesOf(run.editor).empty());
  }
}

// Fails every file but the recovery copies: no recovery file can be written.
class OnlyCopies : public FailingOps {
 public:
  explicit OnlyCopies(fs::path folder) : folder_(std::move(folder)) {}
  int create(const fs::path& path, unsigned mode) override {
    return path.parent_path() == folder_ ? FileOps::create(path, mode) : (errno = EACCES, -1);
  }

 private:
  fs::path folder_;
};

TEST(CopySession, EndingAtOnceRemovesTheCopyOnceTheRecoveryFileIsWrittenElseBringsItUpToDate) {
  {
    RecoveryRun run;
    run.keepCopies();
    run.paint().wait(1100).call([&run] { EXPECT_EQ(CopiesOf(run.editor).size(), 1u); }).terminateSignal(SIGTERM);
    EXPECT_EQ(run.runUntilEnded(), 0);
    run.expectPaintedIcon(run.dir.path() / kName);
    EXPECT_TRUE(CopiesOf(run.editor).empty());
  }
  // Painted again just before the signal, and no folder takes a file: the
  // copy holds the icon of the moment, for the next start.
  RecoveryRun run;
  run.keepCopies();
  OnlyCopies ops(*CopyFolderOf(run.editor));
  run.editor.fileOps = &ops;
  run.paint().wait(1100);
  Paint(run, 4, {{5, 5}}).terminateSignal(SIGTERM);
  EXPECT_EQ(run.runUntilEnded(), 1);
  ExpectCopy(run.editor, RedIcon({{2, 3}, {39, 39}, {5, 5}}));
  const std::string said = run.console.str();
  EXPECT_TRUE(said.starts_with("tesserak: no recovery file could be written (")) << said;
  EXPECT_TRUE(said.ends_with("); the icon stays in its recovery copy for the next start\n")) << said;
}

// The first copies cannot be renamed into place: the problem is told once,
// and the copy is written again a second later until it is there.
TEST(CopySession, ACopyThatFailsIsTriedAgainAndItsProblemToldOnce) {
  class FailingFirstCopies : public fileio::FileOps {
   public:
    int rename(const fs::path& from, const fs::path& to) override {
      if (to.filename().string().starts_with("icon-") && failures-- > 0) return errno = EIO, -1;
      return FileOps::rename(from, to);
    }
    int failures = 3;
  } ops;
  RecoveryRun run;
  run.keepCopies();
  run.editor.fileOps = &ops;
  run.paint().wait(3000).call([&run] { EXPECT_TRUE(CopiesOf(run.editor).empty()); });
  run.script().wait(1000).call([&run] { ExpectCopy(run.editor, RedIcon({{2, 3}, {39, 39}})); });
  run.script().key(27).wait(100).key('N');
  EXPECT_EQ(run.run(), 0);
  const std::string said = run.console.str();
  EXPECT_TRUE(said.starts_with("tesserak: recovery copy not written: ")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Copies left as an editor that did not end leaves them, written at these times.
void LeaveCopies(const fs::path& folder, std::initializer_list<std::pair<std::vector<std::uint8_t>, std::time_t>> copies) {
  ASSERT_EQ(editor::PrepareCopyFolder(folder), "");
  for (const auto& [icon, written] : copies) {
    editor::FolderCopyStore store(folder);
    store.keep(icon);
    const timespec times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, store.path().c_str(), times, 0), 0);
  }
}

TEST(CopySession, AStartWithoutAFileOpensTheNewestIconRecoveredAsIfNamed) {
  RecoveryRun run;
  run.keepCopies();
  LeaveCopies(*CopyFolderOf(run.editor), {{RedIcon({{1, 1}}), kWhen + 60}, {RedIcon({{2, 2}}), kWhen}});
  const std::string newest = "tesserak-recovered-20260304-050707.TES";
  run.script().wait(100).call([&] {
    EXPECT_EQ(run.state().canvas.at(1, 1), 4);
    EXPECT_EQ(run.state().canvas.at(2, 2), 7);
    EXPECT_TRUE(run.screenShowsCanvas());
    EXPECT_TRUE(run.state().fileName.empty()) << "the file name bar stays empty";
    EXPECT_EQ(run.host.script().title(), "Tesserak \xE2\x80\x94 " + newest);
  });
  run.script().key(27);  // counts as saved: no question
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.console.str(), "tesserak: recovered unsaved icon saved to " + (run.dir.path() / kName).string() +
                                   "\ntesserak: recovered unsaved icon saved to " +
                                   (run.dir.path() / newest).string() + "\n");
  EXPECT_EQ(ReadBytes(run.dir.name(kName)), RedIcon({{2, 2}}));
  EXPECT_TRUE(CopiesOf(run.editor).empty());
}

TEST(CopySession, AStartWithAFileOpensItAndOnlyWritesTheRecoveredOnesOut) {
  RecoveryRun run;
  run.keepCopies();
  LeaveCopies(*CopyFolderOf(run.editor), {{RedIcon({{1, 1}}), kWhen}});
  WriteBytes(run.dir.name("mine.tes"), RedIcon({{3, 3}}));
  run.script().wait(100).call([&] {
    EXPECT_EQ(run.state().canvas.at(3, 3), 4);
    EXPECT_EQ(run.state().canvas.at(1, 1), 7);
    EXPECT_EQ(run.host.script().title(), "Tesserak \xE2\x80\x94 mine.tes");
  });
  run.script().key(27);
  EXPECT_EQ(run.run({"mine.tes"}), 0);
  EXPECT_EQ(ReadBytes(run.dir.name(kName)), RedIcon({{1, 1}}));
  EXPECT_EQ(run.console.str(), "tesserak: recovered unsaved icon saved to " + (run.dir.path() / kName).string() + "\n");
}

// A blank icon has nothing to recover, whether or not the blank flag says so:
// a command-line file that is missing leaves the flag cleared.
TEST(CopySession, ABlankIconHasNoCopyAndNoRecoveryFile) {
  RecoveryRun run;
  run.keepCopies();
  run.script().wait(200).call([&] { EXPECT_TRUE(run.showsMessage("File NOT found !")); }).key(' ').wait(3000).call([&] {
    EXPECT_FALSE(run.state().blank);
    EXPECT_TRUE(CopiesOf(run.editor).empty());
  });
  run.script().terminateSignal(SIGTERM);
  EXPECT_EQ(run.runUntilEnded({"missing.TES"}), 0);
  EXPECT_TRUE(FilesIn(run.dir.path()).empty());
  EXPECT_EQ(run.console.str(), "");
}

// Another editor, in a process of its own, keeps its copy while this one
// starts: the copy is not taken, and goes when that editor ends.
TEST(CopySession, ARunningEditorsCopyIsNotTaken) {
  TempDir state, theirs;
  const fs::path folder = state.path() / "tesserak";
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScopedCurrentFolder inTheirs(theirs.path());
    EditorRun other;
    other.editor.copyPlace = std::make_unique<editor::FolderCopies>(folder, false);
    Paint(other, 4, {{1, 1}}).wait(1200).call([&] {
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(3);
    });
    other.script().key(27).wait(100).key('N');
    ::_exit(other.run() == 0 && FilesIn(folder).empty() ? 0 : 4);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other editor kept no copy";
  const std::vector<std::string> theirCopy = FilesIn(folder);
  ASSERT_EQ(theirCopy.size(), 1u);
  {
    RecoveryRun run;
    run.editor.copyPlace = std::make_unique<editor::FolderCopies>(folder, false);
    run.script().wait(100).key(27);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.console.str(), "");
    EXPECT_TRUE(FilesIn(run.dir.path()).empty());
    EXPECT_EQ(FilesIn(folder), theirCopy);
  }
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(ExitCodeOf(status), 0) << "the other editor ended with its copy removed";
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace tesserak::testing
