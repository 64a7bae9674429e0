// Editors killed with SIGKILL, as a crash or a power loss ends them: the copy
// that the next start recovers is never torn, and never older than the icon
// two seconds before the kill.
#include <signal.h>
#include <unistd.h>

#include <random>

#include "editor/copy_folder.h"
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

using platform::HeadlessBackend;
using platform::kMillisecond;
using platform::Nanos;

[[noreturn]] void Kill() {
  ::raise(SIGKILL);
  ::_exit(99);  // never reached
}

// A script whose waits the kill can cut at any moment, mid-click too.
class Session {
 public:
  Session(HeadlessBackend& s, std::optional<Nanos> killAt, std::function<void()> kill)
      : s_(s), killAt_(killAt), kill_(std::move(kill)) {}

  Session& wait(int ms) {
    const Nanos end = s_.scriptCursor() + ms * kMillisecond;
    if (killAt_ && *killAt_ < end) {
      s_.waitNanos(std::max<Nanos>(0, *killAt_ - s_.scriptCursor())).call(kill_);
      killAt_.reset();
    }
    s_.waitNanos(end - s_.scriptCursor());
    return *this;
  }
  Session& click(int x, int y) {
    s_.move(x, y).press();
    wait(50);
    s_.release();
    return wait(50);
  }
  Session& click(const layout::Box& box) { return click(box.centre().x, box.centre().y); }

  // Random edits for the seed: cells painted, the back colour changed (every
  // cell of it recoloured at once), whole-icon commands.
  void edits(unsigned seed, int count) {
    std::mt19937 random(seed);
    click(SwatchX(4), SwatchY(4)).click(GridX(20), GridY(20));
    for (int i = 0; i < count; ++i) {
      const int colour = static_cast<int>(random() % 16);
      switch (random() % 6) {
        case 3: click(layout::kInvertButton).wait(300); break;
        case 4: click(layout::kClockWiseDot).wait(300); break;
        case 5: click(kBack.x, kBack.y).click(SwatchX(colour), SwatchY(colour)).click(kFront.x, kFront.y); break;
        default:
          click(SwatchX(colour), SwatchY(colour));
          click(GridX(static_cast<int>(random() % 40)), GridY(static_cast<int>(random() % 40)));
      }
      wait(static_cast<int>(random() % 1500));
    }
  }

 private:
  HeadlessBackend& s_;
  std::optional<Nanos> killAt_;
  std::function<void()> kill_;
};

constexpr int kEdits = 30;

// The icon after each click of the session, up to the kill, with when it
// was there and whether it held work to recover.
struct State {
  double fromMs;
  std::vector<std::uint8_t> iconFile;
  bool unsavedWork;
};

std::vector<std::uint8_t> IconFileOf(const editor::EditorState& s) {
  iconfile::IconCells cells{};
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) cells[x][y] = s.canvas.at(x, y);
  return iconfile::Serialize(s.backColour, cells);
}

bool UnsavedWork(const editor::EditorState& s) {
  if (s.blank || s.saved) return false;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y)
      if (s.canvas.at(x, y) != s.backColour) return true;
  return false;
}

std::vector<State> Replay(unsigned seed, Nanos killAt) {
  EditorRun run;
  std::vector<State> states{{0, IconFileOf(run.state()), false}};
  const auto note = [&] { states.push_back({run.host.nowMs(), IconFileOf(run.state()), UnsavedWork(run.state())}); };
  run.editor.afterClick = note;
  Session(run.script(), killAt, [&] {
    note();
    throw platform::ScriptStop{};
  }).edits(seed, kEdits);
  run.runUntilStop();
  return states;
}

// Kills the session at killAt; returns the recovered icon files.
std::vector<std::vector<std::uint8_t>> KillAndRecover(unsigned seed, Nanos killAt, bool inBackground) {
  TempDir state, current;
  const fs::path folder = state.path() / "tesserak";
  const int status = RunInChild([&] {
    EditorRun run;
    run.editor.copyPlace = std::make_unique<editor::FolderCopies>(folder, inBackground);
    Session(run.script(), killAt, Kill).edits(seed, kEdits);
    run.run();
    return 98;  // the kill was not reached
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  ScopedCurrentFolder inCurrent(current.path());
  std::ostringstream console;
  std::vector<std::vector<std::uint8_t>> recovered;
  for (const fs::path& file : editor::RecoverLeftCopies(folder, console, fileio::SystemFileOps())) {
    recovered.push_back(ReadBytes(file.string()));
  }
  EXPECT_TRUE(FilesIn(folder).empty()) << "nothing left, nothing damaged: " << console.str();
  return recovered;
}

TEST(KilledSessions, TheRecoveredIconIsNeverTornNorOlderThanTwoSecondsBeforeTheKill) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const bool inBackground = seed % 3 == 0;
    std::mt19937 random(seed * 7919);
    // The session lasts about 25 s; the kill falls anywhere in it.
    const Nanos killAt = static_cast<Nanos>(random() % 25'000) * kMillisecond;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed at " + std::to_string(killAt / kMillisecond) + " ms" +
                 (inBackground ? ", copies written in the background" : ""));
    const std::vector<State> states = Replay(seed, killAt);
    const std::vector<std::vector<std::uint8_t>> recovered = KillAndRecover(seed, killAt, inBackground);
    ASSERT_LE(recovered.size(), 1u);
    const double killMs = static_cast<double>(killAt) / kMillisecond;
    // Every state the icon was in during the last two seconds held work.
    bool workThroughout = true;
    for (std::size_t i = 0; i < states.size(); ++i) {
      const double until = i + 1 < states.size() ? states[i + 1].fromMs : killMs;
      if (until >= killMs - 2000) workThroughout = workThroughout && states[i].unsavedWork;
    }
    if (recovered.empty()) {
      // Only a thread writing in the background may still be at its first copy.
      EXPECT_TRUE(!workThroughout || inBackground) << "nothing recovered";
      continue;
    }
    bool found = false, recent = false;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i].iconFile != recovered[0] || !states[i].unsavedWork) continue;
      found = true;
      const double until = i + 1 < states.size() ? states[i + 1].fromMs : killMs;
      recent = recent || until >= killMs - 2000;
    }
    EXPECT_TRUE(found) << "the recovered icon is no state the icon was in";
    if (!inBackground) {
      EXPECT_TRUE(recent) << "the recovered icon is older than the icon 2 s before the kill";
    }
  }
}

// File operations that end the process at one call of a safe write.
class KillingOps : public fileio::FileOps {
 public:
  explicit KillingOps(int killAtCall) : killAt_(killAtCall) {}
  int create(const fs::path& p, unsigned mode) override { return step(), FileOps::create(p, mode); }
  long write(int fd, const std::uint8_t* d, std::size_t n) override {
    // Half of the bytes go out first, so that a kill can cut a write.
    if (n < 2) return step(), FileOps::write(fd, d, n);
    step();
    const long half = FileOps::write(fd, d, n / 2);
    if (half < 0) return half;
    step();
    const long rest = FileOps::write(fd, d + half, n - static_cast<std::size_t>(half));
    return rest < 0 ? rest : half + rest;
  }
  int sync(int fd) override { return step(), FileOps::sync(fd); }
  int close(int fd) override { return step(), FileOps::close(fd); }
  int rename(const fs::path& a, const fs::path& b) override { return step(), FileOps::rename(a, b); }
  int calls() const { return calls_; }

 private:
  void step() {
    if (calls_++ == killAt_) Kill();
  }
  int killAt_;
  int calls_ = 0;
};

// A copy rewritten, killed before each call of the write and after the last:
// the next start recovers the old icon or the new one, whole, and nothing is
// left behind.
TEST(KilledSessions, AKillAtAnyStepOfACopysWriteLeavesTheOldCopyOrTheNew) {
  const std::vector<std::uint8_t> before = RedIcon({{1, 1}}), after = RedIcon({{2, 2}});
  KillingOps counting(-1);
  {
    TempDir dir;
    editor::FolderCopyStore store(dir.path(), counting);
    store.keep(before);
  }
  const int calls = counting.calls();
  ASSERT_GE(calls, 5);
  for (int killAt = 0; killAt <= calls; ++killAt) {
    SCOPED_TRACE("killed at call " + std::to_string(killAt));
    TempDir state, current;
    const int status = RunInChild([&] {
      KillingOps ops(calls + killAt);
      editor::FolderCopyStore store(state.path(), ops);
      store.keep(before);
      store.keep(after);
      Kill();
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ScopedCurrentFolder inCurrent(current.path());
    std::ostringstream console;
    const std::vector<fs::path> recovered = editor::RecoverLeftCopies(state.path(), console, fileio::SystemFileOps());
    ASSERT_EQ(recovered.size(), 1u) << console.str();
    const std::vector<std::uint8_t> icon = ReadBytes(recovered[0].string());
    EXPECT_TRUE(icon == before || icon == after);
    if (killAt == calls) {
      EXPECT_EQ(icon, after);
    }
    EXPECT_TRUE(FilesIn(state.path()).empty());
  }
}

}  // namespace
}  // namespace tesserak::testing
