// The recovery copy on its own: when it is written and removed (the policy,
// on a virtual clock), the thread that writes it, the file that holds it and
// its lock, and the start-up's taking of copies that editors left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <sstream>
#include <thread>

#include "editor/background_store.h"
#include "editor/copy_folder.h"
#include "iconfile/icon_codec.h"
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

namespace fs = std::filesystem;
using editor::CopyStore;
using editor::IconFileBytes;
using editor::RecoveryCopy;
using platform::kMillisecond;
using platform::Nanos;

constexpr Nanos kSecond = 1000 * kMillisecond;

// --- When the copy is written

struct LoggingStore : CopyStore {
  struct Entry {
    Nanos at;
    std::optional<IconFileBytes> kept;  // none: removed
  };
  Nanos now = 0;
  std::vector<Entry> log;
  void keep(IconFileBytes iconFile) override { log.push_back({now, std::move(iconFile)}); }
  void remove() override { log.push_back({now, std::nullopt}); }
};

// An icon of one byte that changes at random times over a minute, ticked every
// 10 ms: copies are at least a second apart, and each state is in a copy
// within a second (and a tick) of the change that made it.
TEST(RecoveryCopyPolicy, EveryChangeIsCopiedWithinASecondAndCopiesAreASecondApart) {
  std::mt19937 random(20);
  LoggingStore store;
  std::uint8_t icon = 0;
  RecoveryCopy copy(store, [&] { return IconFileBytes{icon}; });
  std::vector<std::pair<Nanos, std::uint8_t>> changes;
  for (Nanos t = 0; t < 60 * kSecond; t += 10 * kMillisecond) {
    store.now = t;
    if (t < 58 * kSecond && random() % 40 == 0) {
      changes.push_back({t, ++icon});
      copy.changed(t, true);
    }
    const std::optional<Nanos> due = copy.tick(t);
    if (due) {
      ASSERT_GT(*due, t);
    }
  }
  ASSERT_GT(changes.size(), 20u);
  for (std::size_t i = 1; i < store.log.size(); ++i) {
    EXPECT_GE(store.log[i].at - store.log[i - 1].at, RecoveryCopy::kInterval);
  }
  for (const auto& change : changes) {
    const Nanos at = change.first;
    const std::uint8_t state = change.second;
    const auto copied = std::find_if(store.log.begin(), store.log.end(),
                                     [&](const LoggingStore::Entry& e) { return e.kept && (*e.kept)[0] >= state; });
    ASSERT_NE(copied, store.log.end()) << "state " << int(state);
    EXPECT_LE(copied->at - at, RecoveryCopy::kSettle + 10 * kMillisecond) << "state " << int(state);
  }
}

TEST(RecoveryCopyPolicy, WithoutUnsavedWorkTheCopyGoesAtOnceAndNothingIsWritten) {
  LoggingStore store;
  std::uint8_t icon = 1;
  RecoveryCopy copy(store, [&] { return IconFileBytes{icon}; });
  EXPECT_FALSE(copy.tick(0));
  copy.changed(0, false);  // nothing to remove yet
  EXPECT_TRUE(store.log.empty());
  copy.changed(0, true);
  EXPECT_EQ(copy.tick(999 * kMillisecond), kSecond);
  EXPECT_EQ(copy.tick(kSecond), 2 * kSecond) << "a look at the store's problems a second later";
  EXPECT_FALSE(copy.tick(2 * kSecond));
  ASSERT_EQ(store.log.size(), 1u);
  // Changed and changed back: the copy holds it already.
  copy.changed(3 * kSecond, true);
  EXPECT_FALSE(copy.tick(4 * kSecond));
  EXPECT_EQ(store.log.size(), 1u);
  // Saved: removed at once, a change pending dropped.
  icon = 2;
  copy.changed(5 * kSecond, true);
  store.now = 5 * kSecond + 1;
  copy.changed(store.now, false);
  EXPECT_FALSE(copy.tick(9 * kSecond));
  ASSERT_EQ(store.log.size(), 2u);
  EXPECT_FALSE(store.log[1].kept);
  EXPECT_EQ(store.log[1].at, store.now);
  // Written now, whatever the copy holds and whenever the last one was.
  copy.changed(10 * kSecond, true);
  copy.tick(11 * kSecond);
  ASSERT_EQ(store.log.size(), 3u);
  store.now = 11 * kSecond + 1;
  copy.writeNow(store.now);
  ASSERT_EQ(store.log.size(), 4u);
  EXPECT_EQ(store.log[3].kept, IconFileBytes{2});
  // A copy that failed is written again when the next one is due, though the
  // icon is as it was.
  copy.failed(12 * kSecond);
  copy.tick(12 * kSecond + 1);
  EXPECT_EQ(copy.tick(12 * kSecond + 2), 13 * kSecond);
  copy.tick(13 * kSecond);
  ASSERT_EQ(store.log.size(), 5u);
  EXPECT_EQ(store.log[4].kept, IconFileBytes{2});
  // A removal's problem writes nothing.
  copy.changed(14 * kSecond, false);
  copy.failed(14 * kSecond);
  EXPECT_FALSE(copy.tick(14 * kSecond)) << "nothing to look at either";
  EXPECT_FALSE(copy.tick(20 * kSecond));
  EXPECT_EQ(store.log.size(), 6u);
}

// --- The thread that writes copies

// Keeps are held at a gate until the test opens it.
struct GatedStore : CopyStore {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false, inKeep = false;
  std::vector<std::string> log;
  std::thread::id keptOn;
  bool signalsBlocked = false;
  std::string problem;

  void keep(IconFileBytes iconFile) override {
    std::unique_lock lock(mutex);
    inKeep = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    log.push_back("keep " + std::to_string(iconFile.at(0)));
    keptOn = std::this_thread::get_id();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    signalsBlocked = sigismember(&mask, SIGTERM) && sigismember(&mask, SIGINT) && sigismember(&mask, SIGHUP);
    problem = "a problem after " + std::to_string(iconFile.at(0));
    inKeep = false;
  }
  void remove() override {
    const std::lock_guard lock(mutex);
    log.push_back(inKeep ? "remove during a keep" : "remove");
  }
  std::string takeProblem() override {
    const std::lock_guard lock(mutex);
    return std::exchange(problem, {});
  }
  void waitInKeep() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inKeep; });
  }
  void setOpen(bool value) {
    const std::lock_guard lock(mutex);
    open = value;
    changed.notify_all();
  }
};

TEST(BackgroundStore, WritesTheNewestCopyOnItsOwnThreadAndNothingAfterARemoval) {
  auto owned = std::make_unique<GatedStore>();
  GatedStore& gated = *owned;
  editor::BackgroundStore store(std::move(owned));
  // The first copy is under way at the gate; of the two asked for meanwhile,
  // only the newer is written.
  store.keep({1});
  gated.waitInKeep();
  store.keep({2});
  store.keep({3});
  gated.setOpen(true);
  store.finish();
  EXPECT_EQ(gated.log, (std::vector<std::string>{"keep 1", "keep 3"}));
  EXPECT_NE(gated.keptOn, std::this_thread::get_id());
  EXPECT_TRUE(gated.signalsBlocked) << "signals are for the program's own thread";
  EXPECT_EQ(store.takeProblem(), "a problem after 3");
  EXPECT_EQ(store.takeProblem(), "");

  // A removal waits for the copy under way and drops the one waiting.
  gated.setOpen(false);
  store.keep({4});
  gated.waitInKeep();
  store.keep({5});
  std::thread remover([&] { store.remove(); });
  gated.setOpen(true);
  remover.join();
  // Whether copy 5 began before the removal or was dropped, nothing comes
  // after the removal.
  store.finish();
  EXPECT_EQ(gated.log.back(), "remove");
  const std::vector<std::string> before(gated.log.begin(), gated.log.end() - 1);
  EXPECT_TRUE(before == (std::vector<std::string>{"keep 1", "keep 3", "keep 4"}) ||
              before == (std::vector<std::string>{"keep 1", "keep 3", "keep 4", "keep 5"}))
      << ::testing::PrintToString(gated.log);
}

// --- The copy's file and its lock

// Whether another open file description can lock the file now.
bool Lockable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

ino_t Inode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(FolderCopyStore, TheFileWithTheCopysNameIsAlwaysLockedAndNoTemporaryFileStays) {
  TempDir dir;
  const IconFileBytes first = RedIcon({{1, 1}}), second = RedIcon({{2, 2}});
  auto store = std::make_unique<editor::FolderCopyStore>(dir.path());
  const fs::path copy = store->path();
  EXPECT_EQ(copy.parent_path(), dir.path());
  EXPECT_TRUE(copy.filename().string().starts_with("icon-" + std::to_string(::getpid()) + "-"));
  store->keep(first);
  EXPECT_EQ(store->takeProblem(), "");
  EXPECT_EQ(ReadBytes(copy), first);
  EXPECT_FALSE(Lockable(copy));
  // A new file takes the name, locked; the old one, which an open held on
  // to, is no longer locked.
  const int old = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  const ino_t oldInode = Inode(copy);
  store->keep(second);
  EXPECT_NE(Inode(copy), oldInode);
  EXPECT_EQ(ReadBytes(copy), second);
  EXPECT_FALSE(Lockable(copy));
  EXPECT_EQ(::flock(old, LOCK_EX | LOCK_NB), 0);
  ::close(old);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{copy.filename().string()});
  // Ended without removing it (as a process that dies): the copy stays, free.
  store.reset();
  EXPECT_TRUE(Lockable(copy));
  EXPECT_EQ(ReadBytes(copy), second);
  // Removed: nothing stays.
  editor::FolderCopyStore other(dir.path());
  other.keep(first);
  other.remove();
  EXPECT_FALSE(fs::exists(other.path()));
  other.remove();
  EXPECT_EQ(other.takeProblem(), "");
}

TEST(FolderCopyStore, AWriteThatFailsAtAnyStepKeepsTheCopyBeforeIt) {
  for (const fileio::WriteStep step : {fileio::WriteStep::kCreate, fileio::WriteStep::kWrite,
                                         fileio::WriteStep::kSync, fileio::WriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    TempDir dir;
    FailingOps ops;
    editor::FolderCopyStore store(dir.path(), ops);
    store.keep(RedIcon({{1, 1}}));
    ops.failAt = step;
    store.keep(RedIcon({{2, 2}}));
    EXPECT_TRUE(store.takeProblem().starts_with("recovery copy not written: " + store.path().string() + ": "));
    EXPECT_EQ(ReadBytes(store.path()), RedIcon({{1, 1}}));
    EXPECT_FALSE(Lockable(store.path()));
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u) << "no temporary file";
  }
}

TEST(CopyFolder, IsTheStateFolderMadePrivate) {
  TempDir dir;
  {
    ScopedEnv home("HOME", dir.path().c_str());
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(editor::DefaultCopyFolder(), dir.path() / ".local/state/tesserak");
    ScopedEnv relative("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(editor::DefaultCopyFolder(), dir.path() / ".local/state/tesserak") << "a relative path is not valid";
    ScopedEnv absolute("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(editor::DefaultCopyFolder(), fs::path("/somewhere/state/tesserak"));
  }
  const fs::path folder = dir.path() / "a/b/tesserak";
  EXPECT_EQ(editor::PrepareCopyFolder(folder), "");
  for (const fs::path& made : {dir.path() / "a", dir.path() / "a/b", folder}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
  EXPECT_EQ(editor::PrepareCopyFolder(folder), "");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << "made private again";
  WriteBytes(dir.name("file"), {});
  EXPECT_NE(editor::PrepareCopyFolder(dir.path() / "file"), "");
  if (::geteuid() == 0) {
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(editor::PrepareCopyFolder(theirs), theirs.string() + ": the folder is another user's");
  }
}

}  // namespace
}  // namespace tesserak::testing
