// Ending at once on a termination signal or a lost display: unsaved changes go
// to a new recovery file, wherever the editor was waiting.
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "iconfile/icon_codec.h"
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessBackend;
using platform::TerminateRequest;

// A request that arrives at the script's cursor.
HeadlessBackend& Request(HeadlessBackend& s, const TerminateRequest& r) {
  // The signal number is passed on only for kSignal; a lost display has none, and the 0 in its
  // request is not used.
  return r.cause == TerminateRequest::Cause::kSignal ? s.terminateSignal(r.signal) : s.loseDisplay();
}

// Each round writes its script first and plays it in runUntilEnded, where the fixture's endProcess
// throws the exit code. An editor that returns normally gives -1 and a failure instead.
TEST(Recovery, UnsavedChangesGoToANewFileInTheCurrentFolder) {
  for (const TerminateRequest r : {TerminateRequest{TerminateRequest::Cause::kSignal, SIGTERM},
                                   TerminateRequest{TerminateRequest::Cause::kSignal, SIGHUP},
                                   TerminateRequest{TerminateRequest::Cause::kSignal, SIGINT},
                                   TerminateRequest{TerminateRequest::Cause::kDisplayLost, 0}}) {
    SCOPED_TRACE(r.signal);
    RecoveryRun run;
    Request(run.paint().wait(100), r);
    // Read before the run, the cursor is the virtual time at which the request arrives; dividing
    // by kMillisecond brings it to the unit of nowMs.
    const double at = static_cast<double>(run.script().scriptCursor()) / platform::kMillisecond;
    EXPECT_EQ(run.runUntilEnded(), 0);
    EXPECT_NEAR(run.host.nowMs(), at, 1.0) << "at once: no question, no fade";
    // The folder's whole listing is compared, so a temporary file left beside the recovery file
    // would fail too.
    EXPECT_EQ(FilesIn(run.dir.path()), std::vector<std::string>{kName});
    run.expectPaintedIcon(run.dir.path() / kName);
    EXPECT_EQ(run.console.str(), run.savedMessage(run.dir.path() / kName));
    // The home folder is only the fallback, so it stays empty while the current folder can take
    // the file.
    EXPECT_TRUE(FilesIn(run.homeDir.path()).empty());
  }
}

TEST(Recovery, NothingUnsavedEndsAtOnceWithoutAFile) {
  struct Case {
    const char* what;
    std::function<void(RecoveryRun&)> script;
    std::vector<std::string> args;
  };
  // The first three cases do not paint at all; the last three paint and then lose the unsaved
  // state, by painting back, saving or answering No.
  const Case cases[] = {
      {"blank", [](RecoveryRun& run) { run.script().wait(100); }, {}},
      {"opened from the command line and not changed", [](RecoveryRun& run) { run.script().wait(100); },
       {"start.tes"}},
      // The blank flag is cleared, but every cell holds the back colour.
      {"a missing file from the command line", [](RecoveryRun& run) { run.script().wait(300).key(' ').wait(100); },
       {"missing.tes"}},
      {"painted back in the back colour", [](RecoveryRun& run) {
         run.paint();
         Paint(run, 7, {{2, 3}, {39, 39}});
       }, {}},
      {"while the saving's message shows", [](RecoveryRun& run) {
         // The name is relative, so saved.tes lands in the run's current folder. No wait follows
         // the check, so the message is known to be up when the signal comes.
         Command(run.paint(), layout::kSaveAsFrame);  // SAVE AS
         TypeLine(run.script(), "saved.tes").wait(100).call([&run] { EXPECT_TRUE(run.showsMessage("File Saved")); });
       }, {}},
      {"in the exit fade after No", [](RecoveryRun& run) {
         // The answer's pauses take 0.5 s, the fade 1 s.
         run.paint().key(27).wait(100).key('N').wait(900).call([&run] { EXPECT_NE(run.pixel(242, 160), 15); });
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecoveryRun run;
    // Back colour 3 over cells of 0: the opened icon is not blank, and still counts as having
    // nothing unsaved. The file is written in each round; c.args decides whether it is opened.
    WriteBytes(run.dir.name("start.tes"), iconfile::Serialize(3, iconfile::IconCells{}));
    c.script(run);
    run.script().terminateSignal(SIGTERM);
    const double at = static_cast<double>(run.script().scriptCursor()) / platform::kMillisecond;
    EXPECT_EQ(run.runUntilEnded(c.args), 0);
    EXPECT_NEAR(run.host.nowMs(), at, 1.0);
    // start.tes is there in each round and saved.tes in one, so the check looks for the recovery
    // prefix and not for an empty folder.
    const auto after = FilesIn(run.dir.path());
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const std::string& f) { return f.starts_with("tesserak-"); }))
        << "a recovery file was written";
    EXPECT_EQ(run.console.str(), "");
  }
}

TEST(Recovery, TheRequestEndsEveryWait) {
  struct Case {
    const char* what;
    std::function<void(RecoveryRun&)> script;
  };
  // Each script stops with the editor in the middle of a wait, and the signal is added at that
  // point. Ending within 1 ms of it shows that the wait was cut short and did not run out.
  const Case cases[] = {
      {"the save question", [](RecoveryRun& run) {
         run.script().key(27).wait(100).call([&run] { EXPECT_EQ(run.pixel(242, 160), 15) << "the question is up"; });
       }},
      {"a message box", [](RecoveryRun& run) {
         Command(run.script(), layout::kSaveAsFrame);
         // The folder "missing" does not exist, so the save fails and its box waits for a key that
         // the script does not send.
         TypeLine(run.script(), run.dir.name("missing/x.tes")).wait(100).call([&run] {
           EXPECT_TRUE(run.showsMessage("Saving Fail !"));
         });
       }},
      {"the input line", [](RecoveryRun& run) { Command(run.script(), layout::kOpenFrame).type("half"); }},
      {"a press animation's delay", [](RecoveryRun& run) { run.script().click(40, 40).wait(100); }},  // NEW
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecoveryRun run;
    // Painted before the case's own script, so that each wait is interrupted with something to
    // recover.
    run.paint();
    c.script(run);
    run.script().terminateSignal(SIGTERM);
    const double at = static_cast<double>(run.script().scriptCursor()) / platform::kMillisecond;
    EXPECT_EQ(run.runUntilEnded(), 0);
    EXPECT_NEAR(run.host.nowMs(), at, 1.0);
    run.expectPaintedIcon(run.dir.path() / kName);
    EXPECT_EQ(run.console.str(), run.savedMessage(run.dir.path() / kName));
  }
}

// Painting by hand after a load is unsaved work: the file as loaded, with the
// painted cells.
TEST(Recovery, PaintingAfterALoadIsRecovered) {
  for (const bool fromCommandLine : {true, false}) {
    SCOPED_TRACE(fromCommandLine ? "from the command line" : "by OPEN");
    RecoveryRun run;
    iconfile::IconCells blue{};
    for (auto& column : blue) column.fill(1);
    const std::string file = run.dir.name("blue.tes");
    WriteBytes(file, iconfile::Serialize(7, blue));
    // For the command line the script holds only the painting; the file comes in through the
    // arguments given to runUntilEnded.
    if (!fromCommandLine) TypeLine(Command(run.script().wait(10), layout::kOpenFrame), file);
    Paint(run, 4, {{2, 3}}).terminateSignal(SIGTERM);
    EXPECT_EQ(run.runUntilEnded(fromCommandLine ? std::vector<std::string>{file} : std::vector<std::string>{}), 0);
    const auto parsed = iconfile::Parse(ReadBytes(run.dir.name(kName)));
    ASSERT_TRUE(parsed.ok());
    // The loaded cells with this one change are the expected icon; a recovery that started from a
    // blank icon would differ in the rest.
    blue[2][3] = 4;
    EXPECT_EQ(parsed.image.cells, blue);
  }
}

// A save that a signal cuts short fails; the recovery writes its own file.
TEST(Recovery, ASaveCutShortBySignalIsRecovered) {
  struct CutShort : fileio::FileOps {
    HeadlessBackend* backend = nullptr;
    bool cut = false;
    // The first write asks for termination and fails. The cut flag lets later writes through, so a
    // recovery file written with these same ops can succeed.
    long write(int fd, const std::uint8_t* data, std::size_t size) override {
      if (cut) return FileOps::write(fd, data, size);
      cut = true;
      backend->requestTerminate({TerminateRequest::Cause::kSignal, SIGTERM});
      // Set after requestTerminate, so that nothing done in that call can change the error the
      // save sees.
      errno = EIO;
      return -1;
    }
  } ops;
  // Declared after ops, so it is destroyed first: the editor keeps a plain pointer to ops, which
  // must outlive it.
  RecoveryRun run;
  ops.backend = &run.script();
  run.editor.fileOps = &ops;
  Command(run.paint(), layout::kSaveAsFrame);
  // No termination is scripted here; it comes from inside the save's first write.
  TypeLine(run.script(), "target.tes").wait(3000);
  EXPECT_EQ(run.runUntilEnded(), 0);
  EXPECT_EQ(FilesIn(run.dir.path()), std::vector<std::string>{kName}) << "no target, no temporary file";
  run.expectPaintedIcon(run.dir.path() / kName);
}

// With the plain name and -2 both taken, the next free name is -3. The old files hold four bytes
// that are no icon, so writing over either would show when they are read back.
TEST(Recovery, NeverReplacesAFile) {
  RecoveryRun run;
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  const std::string second = "tesserak-recovered-20260304-050607-2.TES";
  WriteBytes(run.dir.name(kName), mine);
  WriteBytes(run.dir.name(second), mine);
  run.paint().terminateSignal(SIGTERM);
  EXPECT_EQ(run.runUntilEnded(), 0);
  const std::string third = "tesserak-recovered-20260304-050607-3.TES";
  run.expectPaintedIcon(run.dir.path() / third);
  EXPECT_EQ(ReadBytes(run.dir.name(kName)), mine);
  EXPECT_EQ(ReadBytes(run.dir.name(second)), mine);
  EXPECT_EQ(run.console.str(), run.savedMessage(run.dir.path() / third));
}

// A current folder that is gone (so nothing can be created there, even by
// root): the home folder; with that gone too, exit code 1 and a line saying so.
TEST(Recovery, FallsBackToTheHomeFolderThenFails) {
  for (const bool homeWorks : {true, false}) {
    SCOPED_TRACE(homeWorks);
    RecoveryRun run;
    const fs::path gone = run.dir.path() / "gone";
    fs::create_directory(gone);
    // Entered before it is removed, since a folder that is gone cannot be made current. Declared
    // after run, this moves back to run's folder before run's own destructor restores the first
    // one.
    ScopedCurrentFolder inGone(gone);
    fs::remove(gone);
    // Optional, so that HOME is changed only in the failing round, yet stays changed until that
    // round ends. It is destroyed before run, which then restores the HOME from before the test.
    std::optional<ScopedEnv> missingHome;
    if (!homeWorks) missingHome.emplace("HOME", (run.homeDir.path() / "missing").c_str());
    run.paint().terminateSignal(SIGHUP);
    const int code = run.runUntilEnded();
    if (homeWorks) {
      EXPECT_EQ(code, 0);
      run.expectPaintedIcon(run.homeDir.path() / kName);
      EXPECT_EQ(run.console.str(), run.savedMessage(run.homeDir.path() / kName));
    } else {
      EXPECT_EQ(code, 1);
      // HOME points at a folder inside this one that was never made; the failed attempt must not
      // leave anything here either.
      EXPECT_TRUE(FilesIn(run.homeDir.path()).empty());
      const std::string said = run.console.str();
      EXPECT_TRUE(said.starts_with("tesserak: unsaved icon lost")) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line: " << said;
    }
  }
}

}  // namespace
}  // namespace tesserak::testing
