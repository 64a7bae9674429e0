// The safe writer's batches: files synced together, each renamed only after
// its group is synced, failures and signals leaving every file whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>

#include "fileio/safe_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace tesserak::fileio {
namespace {

// Records the steps that matter for the order (write-back, sync, rename) by
// the file they are for, fails the sync of one chosen file, and raises a
// signal at the nth sync.
class RecordingOps : public FileOps {
 public:
  int create(const fs::path& path, unsigned mode) override {
    const int fd = FileOps::create(path, mode);
    if (fd >= 0) names_[fd] = path.filename().string();
    return fd;
  }
  int close(int fd) override {
    names_.erase(fd);
    return FileOps::close(fd);
  }
  void startWriteback(int fd) override {
    steps.push_back("start " + names_[fd]);
    FileOps::startWriteback(fd);
  }
  int sync(int fd) override {
    // A rewrite in place syncs the file itself, at once.
    if (names_.contains(fd)) steps.push_back("sync " + names_[fd]);
    if (++syncs_ == raiseAtSync) ::raise(signal);
    if (names_[fd].find(failSyncOf) != std::string::npos && !failSyncOf.empty()) return errno = EIO, -1;
    return FileOps::sync(fd);
  }
  int rename(const fs::path& from, const fs::path& to) override {
    steps.push_back("rename " + from.filename().string());
    return FileOps::rename(from, to);
  }
  int renameNoReplace(const fs::path& from, const fs::path& to) override {
    steps.push_back("rename " + from.filename().string());
    return FileOps::renameNoReplace(from, to);
  }

  std::vector<std::string> steps;
  std::string failSyncOf;  // a part of the name of the file whose sync fails
  int raiseAtSync = 0, signal = 0;

 private:
  std::map<int, std::string> names_;
  int syncs_ = 0;
};

using SafeWriteBatchTest = TempDir;

std::string Name(int i) { return "icon" + std::to_string(i) + ".tes"; }

TEST_F(SafeWriteBatchTest, EveryFileOfAGroupIsSyncedBeforeAnyIsRenamed) {
  constexpr int kFiles = static_cast<int>(kBatchFiles) * 2 + 3;
  WriteFile(dir_ / Name(5), "old");
  WriteFile(dir_ / Name(6), "mine");
  fs::create_hard_link(dir_ / Name(5), dir_ / "link.tes");
  RecordingOps ops;
  std::vector<std::pair<int, WriteResult>> results;
  {
    SafeWriteBatch batch(ops);
    for (int i = 0; i < kFiles; ++i) {
      const ExistingFile existing = i == 6 ? ExistingFile::kKeep : ExistingFile::kReplace;
      batch.write(dir_ / Name(i), AsBytes("new " + std::to_string(i)), existing,
                  [&results, i](const WriteResult& result) { results.emplace_back(i, result); });
    }
    batch.finish();
    EXPECT_EQ(results.size(), static_cast<std::size_t>(kFiles)) << "every result by the time finish returns";
  }
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    const auto found = std::find_if(results.begin(), results.end(), [i](const auto& r) { return r.first == i; });
    ASSERT_NE(found, results.end());
    if (i == 6) {
      EXPECT_FALSE(found->second.ok);
      EXPECT_EQ(found->second.error, EEXIST);
      EXPECT_EQ(ReadText(dir_ / Name(i)), "mine");
    } else {
      EXPECT_TRUE(found->second.ok) << std::strerror(found->second.error);
      EXPECT_EQ(ReadText(dir_ / Name(i)), "new " + std::to_string(i));
    }
  }
  EXPECT_TRUE(std::find_if(results.begin(), results.end(), [](const auto& r) { return r.first == 5; })->second.inPlace)
      << "a file with another link is rewritten in place";
  EXPECT_EQ(ReadText(dir_ / "link.tes"), "new 5");
  EXPECT_EQ(Entries(dir_).size(), static_cast<std::size_t>(kFiles) + 1) << "no temporary file left";

  // In each group: every file's write-back started, then every sync, then
  // every rename; and a file is renamed only after its own sync.
  std::size_t at = 0;
  int groups = 0;
  while (at < ops.steps.size()) {
    const auto kind = [&](std::size_t i) { return ops.steps[i].substr(0, ops.steps[i].find(' ')); };
    std::size_t starts = 0, syncs = 0, renames = 0;
    while (at < ops.steps.size() && kind(at) == "start") ++at, ++starts;
    while (at < ops.steps.size() && kind(at) == "sync") ++at, ++syncs;
    while (at < ops.steps.size() && kind(at) == "rename") ++at, ++renames;
    EXPECT_EQ(starts, syncs);
    EXPECT_EQ(syncs, renames);
    EXPECT_LE(syncs, kBatchFiles);
    ASSERT_GT(syncs, 0u) << "steps out of order at " << at << ": " << ops.steps[at];
    ++groups;
  }
  EXPECT_EQ(groups, 3);
}

TEST_F(SafeWriteBatchTest, AFileWhoseSyncFailsKeepsItsOldContentAndTheOthersAreWritten) {
  for (int i = 0; i < 4; ++i) WriteFile(dir_ / Name(i), "old");
  RecordingOps ops;
  ops.failSyncOf = Name(2);
  std::vector<WriteResult> results;
  SafeWriteBatch batch(ops);
  for (int i = 0; i < 4; ++i) {
    batch.write(dir_ / Name(i), AsBytes("new"), ExistingFile::kReplace,
                [&](const WriteResult& result) { results.push_back(result); });
  }
  batch.finish();
  ASSERT_EQ(results.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[static_cast<std::size_t>(i)].ok, i != 2);
    EXPECT_EQ(ReadText(dir_ / Name(i)), i == 2 ? "old" : "new");
  }
  EXPECT_EQ(results[2].failedStep, WriteStep::kSync);
  EXPECT_EQ(results[2].error, EIO);
  EXPECT_EQ(Entries(dir_).size(), 4u);
}

volatile std::sig_atomic_t gCaught = 0;
void NoteSignal(int signal) { gCaught = signal; }

// A signal during the second group's syncs: the first group is new, the
// second old, and no temporary file is left.
TEST_F(SafeWriteBatchTest, ASignalRemovesEveryPendingTemporaryFile) {
  const int files = static_cast<int>(kBatchFiles) + 5;
  const auto writeAll = [&](RecordingOps& ops) {
    SafeWriteBatch batch(ops);
    int failed = 0;
    for (int i = 0; i < files; ++i) {
      batch.write(dir_ / Name(i), AsBytes("new"), ExistingFile::kReplace,
                  [&](const WriteResult& result) { failed += !result.ok && result.error == EINTR; });
    }
    batch.finish();
    return failed;
  };
  const auto expectFirstGroupNew = [&] {
    for (int i = 0; i < files; ++i) {
      EXPECT_EQ(ReadText(dir_ / Name(i)), i < static_cast<int>(kBatchFiles) ? "new" : "old") << i;
    }
    EXPECT_EQ(Entries(dir_).size(), static_cast<std::size_t>(files)) << "no temporary file left";
  };
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    for (int i = 0; i < files; ++i) WriteFile(dir_ / Name(i), "old");
    const int killed = tesserak::testing::RunInChild([&] {
      std::signal(signal, SIG_DFL);
      RecordingOps ops;
      ops.raiseAtSync = static_cast<int>(kBatchFiles) + 3;
      ops.signal = signal;
      writeAll(ops);
      return 1;
    });
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == signal) << killed;
    expectFirstGroupNew();

    // A handler of the program's that returns: the pending files fail with
    // EINTR, and the handlers are as they were.
    for (int i = 0; i < files; ++i) WriteFile(dir_ / Name(i), "old");
    const int handled = tesserak::testing::RunInChild([&] {
      struct sigaction mine {};
      mine.sa_handler = NoteSignal;
      ::sigaction(signal, &mine, nullptr);
      RecordingOps ops;
      ops.raiseAtSync = static_cast<int>(kBatchFiles) + 3;
      ops.signal = signal;
      if (writeAll(ops) != 5 || gCaught != signal) return 1;
      struct sigaction now {};
      ::sigaction(signal, nullptr, &now);
      return now.sa_handler == NoteSignal ? 0 : 2;
    });
    EXPECT_EQ(tesserak::testing::ExitCodeOf(handled), 0);
    expectFirstGroupNew();
  }
}

}  // namespace
}  // namespace tesserak::fileio
