// The safe writer: new and replaced files, links, failed steps, signals.
#include "fileio/safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tests/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace tesserak::fileio {
namespace {

// --- safe writing

// Fails one chosen step with a chosen errno, and records the temporary file.
class FailingOps : public FileOps {
 public:
  // kNone lets every step through, so the object only records the path. kShortThenFail stands for
  // a write that gets part of the data out before the disk is full.
  enum class Fail { kNone, kCreate, kChmod, kWrite, kShortThenFail, kSync, kClose, kRename };
  explicit FailingOps(Fail fail) : fail_(fail) {}

  int create(const fs::path& path, unsigned mode) override {
    created = path;
    // The comma expression sets errno and yields -1 in one return, the way the real calls report
    // failure. The real create is not reached, so this case makes no file at all.
    if (fail_ == Fail::kCreate) return errno = EACCES, -1;
    return FileOps::create(path, mode);
  }
  int chmod(int fd, unsigned mode) override {
    if (fail_ == Fail::kChmod) return errno = EPERM, -1;
    return FileOps::chmod(fd, mode);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    if (fail_ == Fail::kWrite) return errno = ENOSPC, -1;
    if (fail_ == Fail::kShortThenFail) {
      // The first call puts out one byte and reports 1, the second fails. wrote_ is never reset,
      // so one object serves for one such write.
      if (wrote_) return errno = ENOSPC, -1;
      wrote_ = true;
      return FileOps::write(fd, data, 1);
    }
    return FileOps::write(fd, data, size);
  }
  int sync(int fd) override {
    if (fail_ == Fail::kSync) return errno = EIO, -1;
    return FileOps::sync(fd);
  }
  int close(int fd) override {
    // The real close runs first, so the descriptor is released even when a failure is reported.
    // errno is set after it, so that close cannot overwrite the chosen value.
    const int result = FileOps::close(fd);
    if (fail_ == Fail::kClose) return errno = EIO, -1;
    return result;
  }
  int rename(const fs::path& from, const fs::path& to) override {
    if (fail_ == Fail::kRename) return errno = EXDEV, -1;
    return FileOps::rename(from, to);
  }

  fs::path created;

 private:
  Fail fail_;
  bool wrote_ = false;
};

// Writes in pieces of at most three bytes.
class TrickleOps : public FileOps {
 public:
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // Short counts force the writer to loop: the 14 bytes of "second, longer" need at least five
    // calls, four of 3 bytes and one of 2.
    return FileOps::write(fd, data, std::min<std::size_t>(size, 3));
  }
};

using WriteFileSafelyTest = TempDir;

TEST_F(WriteFileSafelyTest, CreatesAndReplacesFiles) {
  const fs::path target = dir_ / "ICON.TES";
  FailingOps spy(FailingOps::Fail::kNone);
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("first"), spy).ok);
  EXPECT_EQ(spy.created.parent_path(), dir_);  // the temporary file sits beside the target
  EXPECT_EQ(ReadText(target), "first");
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Mode(target), 0666u & ~mask);

  TrickleOps trickle;
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("second, longer"), trickle).ok);
  EXPECT_EQ(ReadText(target), "second, longer");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"ICON.TES"});
}

TEST_F(WriteFileSafelyTest, KeepsPermissionBits) {
  const fs::path target = dir_ / "shared.tes";
  WriteFile(target, "old");
  // A creation mode alone would not pass these: under a mask of 022, 0777 would come out as 0755.
  // Each round replaces the file that the round before left.
  for (unsigned mode : {0640u, 0604u, 0777u, 0600u}) {
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileSafely(target, AsBytes("new")).ok);
    EXPECT_EQ(Mode(target), mode);
  }
}

TEST_F(WriteFileSafelyTest, ReadOnlyFilesAreNotReplaced) {
  // Run as an ordinary user: root may write any file.
  const fs::path target = dir_ / "locked.tes";
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  // A rename needs rights on the folder, not on the file it replaces. With the folder open to all,
  // the refusal has to come from the target's own 0444.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    const WriteResult r = WriteFileSafely(target, AsBytes("new"));
    return !r.ok && r.failedStep == WriteStep::kCreate && r.error == EACCES ? 0 : 1;
  });
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"locked.tes"});
}

TEST_F(WriteFileSafelyTest, WritesThroughSymbolicLinks) {
  fs::create_directory(dir_ / "real");
  WriteFile(dir_ / "real" / "icon.tes", "old");
  fs::create_symlink("real/icon.tes", dir_ / "link.tes");
  // Two links lie between this name and the file. The text "real/icon.tes" is relative and counts
  // from the folder that holds the link.
  fs::create_symlink("link.tes", dir_ / "link2.tes");
  ASSERT_TRUE(WriteFileSafely(dir_ / "link2.tes", AsBytes("new")).ok);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.tes"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link2.tes"));
  EXPECT_EQ(ReadText(dir_ / "real" / "icon.tes"), "new");

  // The end of this link does not exist yet but its folder does, so the write has to create the
  // file at that end.
  fs::create_symlink(dir_ / "real" / "fresh.tes", dir_ / "dangling.tes");
  ASSERT_TRUE(WriteFileSafely(dir_ / "dangling.tes", AsBytes("made")).ok);
  EXPECT_EQ(ReadText(dir_ / "real" / "fresh.tes"), "made");
  EXPECT_EQ(Entries(dir_ / "real"), (std::set<std::string>{"icon.tes", "fresh.tes"}));

  fs::create_symlink("loop.tes", dir_ / "loop.tes");
  const WriteResult loop = WriteFileSafely(dir_ / "loop.tes", AsBytes("x"));
  EXPECT_FALSE(loop.ok);
  EXPECT_EQ(loop.error, ELOOP);
}

TEST_F(WriteFileSafelyTest, EveryFailedStepLeavesTheOldFile) {
  using Fail = FailingOps::Fail;
  struct Case {
    Fail fail;
    WriteStep step;
    int error;
  };
  // Each row pairs an injected failure with the step and errno expected back. A failed chmod is
  // reported as kCreate, and a write that fails after one byte is still kWrite.
  const Case cases[] = {
      {Fail::kCreate, WriteStep::kCreate, EACCES}, {Fail::kChmod, WriteStep::kCreate, EPERM},
      {Fail::kWrite, WriteStep::kWrite, ENOSPC},   {Fail::kShortThenFail, WriteStep::kWrite, ENOSPC},
      {Fail::kSync, WriteStep::kSync, EIO},        {Fail::kClose, WriteStep::kClose, EIO},
      {Fail::kRename, WriteStep::kRename, EXDEV},
  };
  const fs::path target = dir_ / "keep.tes";
  // Line ends and a control byte show that the old bytes stay unchanged. The length 15 is 3
  // letters, \r, \n, \x1A, a space and 8 letters. The space also ends the hex escape, which would
  // otherwise take in the c.
  const std::string old = std::string("old\r\n\x1A contents", 15);
  WriteFile(target, old);
  for (const Case& c : cases) {
    FailingOps ops(c.fail);
    const WriteResult result = WriteFileSafely(target, AsBytes("replacement"), ops);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedStep, c.step) << static_cast<int>(c.fail);
    EXPECT_EQ(result.error, c.error) << static_cast<int>(c.fail);
    EXPECT_EQ(ReadText(target), old);
    // The whole listing is compared, so a temporary file left behind by a failed step would show
    // up as a second name.
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"keep.tes"}) << static_cast<int>(c.fail);
  }
  // Also where there was no file before.
  FailingOps ops(Fail::kSync);
  EXPECT_FALSE(WriteFileSafely(dir_ / "new.tes", AsBytes("x"), ops).ok);
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"keep.tes"});
}

TEST_F(WriteFileSafelyTest, NeverReplacesFoldersOrDevices) {
  fs::create_directory(dir_ / "folder.tes");
  const WriteResult folder = WriteFileSafely(dir_ / "folder.tes", AsBytes("x"));
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(folder.failedStep, WriteStep::kCreate);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.tes"));
  EXPECT_FALSE(WriteFileSafely(dir_ / "missing" / "x.tes", AsBytes("x")).ok);
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so a writer
  // that simply opened it would hang.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileSafely(dir_ / "pipe", AsBytes("x")).ok);
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"folder.tes", "pipe"}));
}

TEST_F(WriteFileSafelyTest, LongNamesStillGetATemporaryFile) {
  // File names are commonly limited to 255 bytes, which leaves room for five more here. A
  // temporary name made by adding a longer suffix would fail with ENAMETOOLONG.
  const fs::path target = dir_ / std::string(250, 'n');
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("long")).ok);
  EXPECT_EQ(ReadText(target), "long");
}

// --- signals during a write

// Raises a signal from inside one step of a write, as a Ctrl-C or a kill
// during a long sync would.
class RaisingOps : public FileOps {
 public:
  enum class At { kSync, kWrite };
  RaisingOps(At at, int signal) : at_(at), signal_(signal) {}
  int sync(int fd) override {
    // raise returns only after a handler has run, so the signal arrives before the real sync, when
    // the new content is written but not yet renamed into place.
    if (at_ == At::kSync) ::raise(signal_);
    return FileOps::sync(fd);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // Only the first write is cut to one byte and followed by the signal. Its count of 1 is
    // returned afterwards, so the writer carries on with the rest through the plain path.
    if (at_ != At::kWrite || raised_) return FileOps::write(fd, data, size);
    raised_ = true;
    const long got = FileOps::write(fd, data, 1);
    ::raise(signal_);
    return got;
  }

 private:
  At at_;
  int signal_;
  bool raised_ = false;
};

volatile std::sig_atomic_t gCaught = 0;
void NoteSignal(int signal) { gCaught = signal; }

using InterruptedWriteTest = TempDir;

TEST_F(InterruptedWriteTest, LeavesNoTemporaryFile) {
  const fs::path target = dir_ / "icon.tes";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    WriteFile(target, "old");
    // By default the process ends by the signal.
    const int killed = tesserak::testing::RunInChild([&] {
      // Ignored signals are inherited from whatever started the tests, as SIGHUP is under nohup,
      // so the default action is set explicitly.
      std::signal(signal, SIG_DFL);
      RaisingOps ops(RaisingOps::At::kSync, signal);
      WriteFileSafely(target, AsBytes("new"), ops);
      // Reached only if the signal did not end the process. The normal exit then makes WIFSIGNALED
      // false in the parent.
      return 1;
    });
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == signal) << killed;
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"icon.tes"});

    // A handler of the program's that returns: the write fails, the
    // handlers are as they were.
    const int handled = tesserak::testing::RunInChild([&] {
      struct sigaction mine {};
      mine.sa_handler = NoteSignal;
      ::sigaction(signal, &mine, nullptr);
      RaisingOps ops(RaisingOps::At::kSync, signal);
      const WriteResult result = WriteFileSafely(target, AsBytes("new"), ops);
      // The checks run in the child and come back as its exit code: 1 for a wrong result or a
      // handler that was not called, 2 for handlers not put back.
      if (result.ok || result.error != EINTR || gCaught != signal) return 1;
      for (const int other : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        ::sigaction(other, nullptr, &now);
        if (now.sa_handler != (other == signal ? NoteSignal : SIG_DFL)) return 2;
      }
      return 0;
    });
    EXPECT_EQ(tesserak::testing::ExitCodeOf(handled), 0);
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"icon.tes"});

    // An ignored signal stays ignored, and the write goes on.
    const int ignored = tesserak::testing::RunInChild([&] {
      std::signal(signal, SIG_IGN);
      RaisingOps ops(RaisingOps::At::kSync, signal);
      if (!WriteFileSafely(target, AsBytes("new"), ops).ok) return 1;
      struct sigaction now {};
      ::sigaction(signal, nullptr, &now);
      return now.sa_handler == SIG_IGN ? 0 : 2;
    });
    EXPECT_EQ(tesserak::testing::ExitCodeOf(ignored), 0);
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"icon.tes"});
  }
}

TEST_F(InterruptedWriteTest, ARewriteInPlaceFinishesBeforeTheSignal) {
  const fs::path target = dir_ / "icon.tes";
  WriteFile(target, "old");
  // The second link makes the writer rewrite the file itself, so there is no old copy to fall back
  // on if the process ends midway.
  fs::create_hard_link(target, dir_ / "link.tes");
  // The signal comes after the first byte, with 9999 still to write. Ending there would leave a
  // file that is neither old nor new.
  const std::string text(10000, 'n');
  const int status = tesserak::testing::RunInChild([&] {
    std::signal(SIGTERM, SIG_DFL);
    RaisingOps ops(RaisingOps::At::kWrite, SIGTERM);
    WriteFileSafely(target, AsBytes(text), ops);
    return 1;
  });
  // The signal is held back, not lost: the child still has to end by SIGTERM once the content is
  // complete.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadText(target), text) << "the whole new content, not a part";
}

}  // namespace
}  // namespace tesserak::fileio
