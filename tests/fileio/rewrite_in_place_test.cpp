// The safe writer's rewrite in place: when it happens, its failures, a full disk.
#include "fileio/safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace tesserak::fileio {
namespace {

// --- rewriting in place

using RewriteInPlaceTest = TempDir;

// Each save goes in through one name and is checked through the other, so a new file put in place
// of either name would show as a changed inode or a link count below 2.
TEST_F(RewriteInPlaceTest, HardLinksStayOneFile) {
  const fs::path target = dir_ / "icon.tes";
  WriteFile(target, "old content");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_hard_link(target, dir_ / "other.tes");
  const struct stat before = Info(target);
  // The file first grows from 11 bytes to 23 and then shrinks to 1; the second round would show an
  // old tail if the file were not cut.
  for (const char* text : {"the new, longer content", "x"}) {
    const WriteResult result = WriteFileSafely(dir_ / "other.tes", AsBytes(text));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.inPlace);
    const struct stat after = Info(target);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadText(target), text);
  }
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"icon.tes", "other.tes"}));
}

TEST_F(RewriteInPlaceTest, AWritableFileInAFolderThatIsNot) {
  // The folder is root's when the test runs as root, and the file nobody's.
  const fs::path folder = dir_ / "locked";
  const fs::path target = folder / "icon.tes";
  fs::create_directory(folder);
  WriteFile(target, "old");
  // The child may run as another user, who needs search permission on the outer folder to reach
  // the file at all.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  if (::geteuid() == 0) {
    // Permission bits do not hold root back, so here the child's lack of rights comes from owning
    // the file but not the folder around it.
    ASSERT_EQ(::chown(target.c_str(), tesserak::testing::kNobody, tesserak::testing::kNobody), 0);
  } else {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  const struct stat before = Info(target);
  // The child reports by exit code, since a failed expectation in its process would not reach the
  // parent: 1 for the rewrite, 2 for the new file.
  const int status = tesserak::testing::RunAsOrdinaryUser([&] {
    const WriteResult saved = WriteFileSafely(target, AsBytes("new"));
    if (!saved.ok || !saved.inPlace) return 1;
    // A new file there cannot be made at all.
    const WriteResult fresh = WriteFileSafely(folder / "new.tes", AsBytes("new"));
    return !fresh.ok && fresh.failedStep == WriteStep::kCreate && fresh.error == EACCES ? 0 : 2;
  });
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Info(target).st_ino, before.st_ino);
  EXPECT_EQ(Info(target).st_uid, before.st_uid);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"icon.tes"});
}

// Gives no file another owner or group, as for an ordinary user.
class NoChown : public FileOps {
 public:
  // The comma expression sets errno and still yields -1, which is how the real call reports a
  // refusal.
  int chown(int, unsigned, unsigned) override { return errno = EPERM, -1; }
};

// The file has a single name and its folder can be written to, so the refused chown is what turns
// the writer to a rewrite in place.
TEST_F(RewriteInPlaceTest, AnOwnerANewFileCannotHaveIsKeptInPlace) {
  const fs::path target = dir_ / "theirs.tes";
  WriteFile(target, "old");
  const struct stat before = Info(target);
  NoChown ops;
  const WriteResult result = WriteFileSafely(target, AsBytes("new"), ops);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.inPlace);
  EXPECT_EQ(Info(target).st_ino, before.st_ino);
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"theirs.tes"});
}

TEST_F(RewriteInPlaceTest, RootSavingAUsersFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const fs::path target = dir_ / "users.tes";
  WriteFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), tesserak::testing::kNobody, tesserak::testing::kNobody), 0);
  // An unusual mode, so that one a new file gets by default would not pass for the old one kept.
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  const WriteResult result = WriteFileSafely(target, AsBytes("new"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_FALSE(result.inPlace) << "a new file can be given the owner";
  const struct stat after = Info(target);
  EXPECT_EQ(after.st_uid, tesserak::testing::kNobody);
  EXPECT_EQ(after.st_gid, tesserak::testing::kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadText(target), "new");
}

// Fails one step of a rewrite in place.
class InPlaceFault : public FileOps {
 public:
  // Apart from kPutBack, each fault leaves the later calls working, so that the old content can be
  // put back; kPutBack refuses the writes of that too.
  enum class Fail { kOpen, kLock, kRead, kTruncate, kDiskFills, kSync, kPutBack };
  explicit InPlaceFault(Fail fail) : fail_(fail) {}

  int openExisting(const fs::path& path) override {
    if (fail_ == Fail::kOpen) return errno = EACCES, -1;
    return FileOps::openExisting(path);
  }
  int lock(int fd) override {
    if (fail_ == Fail::kLock) return errno = EWOULDBLOCK, -1;
    return FileOps::lock(fd);
  }
  long read(int fd, std::uint8_t* data, std::size_t size) override {
    if (fail_ == Fail::kRead) return errno = EIO, -1;
    return FileOps::read(fd, data, size);
  }
  int truncate(int fd, std::uint64_t length) override {
    // The count goes up only in the kTruncate case, as && stops before it otherwise. The first cut
    // fails and later ones pass, so the way back can still cut the file to its old length.
    if (fail_ == Fail::kTruncate && ++truncates_ == 1) return errno = EIO, -1;
    return FileOps::truncate(fd, length);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // The first write gets part of the way; then the disk is full, for the
    // first write only or for good.
    ++writes_;
    // At most 5 bytes are really written, so the start of the old content is gone when the next
    // write reports the full disk. From the third write on there is room again, which lets the old
    // content return.
    if (fail_ == Fail::kDiskFills && writes_ == 1) return FileOps::write(fd, data, std::min<std::size_t>(size, 5));
    if (fail_ == Fail::kDiskFills && writes_ == 2) return errno = ENOSPC, -1;
    if (fail_ == Fail::kPutBack) return errno = ENOSPC, -1;
    return FileOps::write(fd, data, size);
  }
  int sync(int fd) override {
    // Only the first sync fails; one made after putting the content back goes through.
    if (fail_ == Fail::kSync && ++syncs_ == 1) return errno = EIO, -1;
    return FileOps::sync(fd);
  }

 private:
  Fail fail_;
  int truncates_ = 0;
  int writes_ = 0;
  int syncs_ = 0;
};

TEST_F(RewriteInPlaceTest, AFailedRewritePutsTheOldContentBack) {
  using Fail = InPlaceFault::Fail;
  struct Case {
    Fail fail;
    WriteStep step;
    int error;
    bool lost;
  };
  // Failures to open, lock or read come before the first write, so the old content was never
  // touched. Those at the cut, the write and the sync come after it and need the content put back.
  // It counts as lost only where the write that restores it fails as well.
  const Case cases[] = {
      {Fail::kOpen, WriteStep::kOpen, EACCES, false},    {Fail::kLock, WriteStep::kLock, EWOULDBLOCK, false},
      {Fail::kRead, WriteStep::kRead, EIO, false},
      {Fail::kTruncate, WriteStep::kTruncate, EIO, false}, {Fail::kDiskFills, WriteStep::kWrite, ENOSPC, false},
      {Fail::kSync, WriteStep::kSync, EIO, false},       {Fail::kPutBack, WriteStep::kWrite, ENOSPC, true},
  };
  const fs::path target = dir_ / "keep.tes";
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after 6 of the 16 bytes. The line end and the control character would show any handling as
  // text.
  const std::string old = std::string("old\r\n\x1A\0 contents", 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fail));
    // Content and second name are made anew for each case; the link is removed at the end of the
    // round because creating it again over an existing name would throw.
    WriteFile(target, old);
    fs::create_hard_link(target, dir_ / "link.tes");
    const struct stat before = Info(target);
    InPlaceFault ops(c.fail);
    const WriteResult result = WriteFileSafely(target, AsBytes("a replacement longer than the old content"), ops);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(result.failedStep, c.step);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.oldContentLost, c.lost);
    if (!c.lost) {
      EXPECT_EQ(ReadText(target), old);
    }
    EXPECT_EQ(Info(target).st_ino, before.st_ino);
    EXPECT_EQ(Info(target).st_nlink, 2u);
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"keep.tes", "link.tes"}));
    fs::remove(dir_ / "link.tes");
  }

  // An old file too large to keep in memory is left alone.
  fs::create_hard_link(target, dir_ / "link.tes");
  // One byte over the limit is the smallest size that must be refused. The size is compared again
  // afterwards to show that the file was not cut.
  fs::resize_file(target, kMaxRewrittenFileSize + 1);
  const WriteResult large = WriteFileSafely(target, AsBytes("new"));
  EXPECT_FALSE(large.ok);
  EXPECT_EQ(large.failedStep, WriteStep::kRead);
  EXPECT_EQ(large.error, EFBIG);
  EXPECT_EQ(fs::file_size(target), kMaxRewrittenFileSize + 1);
}

// Writes down the rewrite's calls in order.
class CallLog : public FileOps {
 public:
  int lock(int fd) override {
    calls += "lock ";
    return FileOps::lock(fd);
  }
  long read(int fd, std::uint8_t* data, std::size_t size) override {
    // A run of reads is logged once: after "read." the log ends in a full stop and further reads
    // add nothing. The expected text therefore does not depend on how many calls the reading
    // takes.
    if (calls.empty() || calls.back() != '.') calls += "read.";
    return FileOps::read(fd, data, size);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    calls += " write " + std::to_string(size);
    return FileOps::write(fd, data, size);
  }
  int truncate(int fd, std::uint64_t length) override {
    calls += " cut to " + std::to_string(length);
    return FileOps::truncate(fd, length);
  }
  int sync(int fd) override {
    calls += " sync";
    return FileOps::sync(fd);
  }
  std::string calls;
};

TEST_F(RewriteInPlaceTest, TheFileIsLockedAndCutToTheNewLengthAfterTheWrite) {
  const fs::path target = dir_ / "icon.tes";
  WriteFile(target, "a longer old content");
  fs::create_hard_link(target, dir_ / "link.tes");
  CallLog log;
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("short"), log).ok);
  // Writing 5 bytes over 20 leaves 15 old ones behind until the cut to 5. The sync comes last so
  // that it covers both the data and the new length.
  EXPECT_EQ(log.calls, "lock read. write 5 cut to 5 sync");
  EXPECT_EQ(ReadText(target), "short");
}

TEST_F(RewriteInPlaceTest, ARewriteWaitsWhileAnotherWriterHoldsTheLock) {
  const fs::path target = dir_ / "icon.tes";
  WriteFile(target, "old");
  fs::create_hard_link(target, dir_ / "link.tes");
  // A lock by flock belongs to the open file, not to the process, so the child's own opening of
  // the same file competes with this one. Read access is enough to take it.
  const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The child tells when it finds the lock taken, then waits for it.
  class Reporting : public FileOps {
   public:
    explicit Reporting(int out) : out_(out) {}
    int lock(int fd) override {
      // The trial does not block: 'b' means another holder has the lock, 'f' that it was free. The
      // report must go out before the blocking call below, because the parent lets go only after
      // reading it.
      const char found = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'f' : 'b';
      if (::write(out_, &found, 1) != 1) return -1;
      return FileOps::lock(fd);
    }

   private:
    int out_;
  };
  // The fork gives the child a copy of the held descriptor that shares the lock, and the lock
  // would outlast the parent's close for as long as that copy stayed open.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::close(held);  // the parent's copy alone holds the lock
    Reporting ops(report[1]);
    ::_exit(WriteFileSafely(target, AsBytes("new content"), ops).ok ? 0 : 1);
  }
  ::close(report[1]);
  struct pollfd ready {report[0], POLLIN, 0};
  // The wait ends after ten seconds, so a child that never reports fails the test instead of
  // hanging it.
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the child never reached the lock";
  char found = 0;
  ASSERT_EQ(::read(report[0], &found, 1), 1);
  EXPECT_EQ(found, 'b') << "the lock was free to take";
  // The child is now at or just before its blocking lock call, and the writer writes only once it
  // has the lock.
  EXPECT_EQ(ReadText(target), "old") << "nothing written while the lock is held";
  ::close(held);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(report[0]);
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
  EXPECT_EQ(ReadText(target), "new content");
}

// A small disk that really fills: a tmpfs of its own in a mount namespace of
// the child's own.
TEST_F(RewriteInPlaceTest, AFullDiskDuringTheRewrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  constexpr int kNoMount = 77;
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  const int status = tesserak::testing::RunInChild([&] {
    // The order matters: first a namespace of its own, then all mounts made private, and only then
    // the tmpfs, which otherwise could spread to the system's other namespaces.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tesserak-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      // This code lies apart from the failure codes 1 to 5, so the parent can tell a missing right
      // to mount from a failed check.
      return kNoMount;
    }
    const fs::path target = disk / "icon.tes";
    const std::string old(100, 'o');
    WriteFile(target, old);
    if (::link(target.c_str(), (disk / "link.tes").c_str()) != 0) return 1;
    // Fill every block that is left.
    const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::vector<char> block(4096, 'f');
    // The loop ends at the first write that fails; with 64 KiB in all, that takes 16 full blocks
    // at most.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    // 32 KiB cannot fit in the space the 100-byte file already has, so the rewrite runs out
    // partway. The old 100 bytes still fit there when they are put back.
    const Bytes data(32 * 1024, 'n');
    const WriteResult inPlace = WriteFileSafely(target, data);
    if (inPlace.ok || !inPlace.inPlace || inPlace.failedStep != WriteStep::kWrite || inPlace.error != ENOSPC) return 2;
    if (inPlace.oldContentLost || ReadText(target) != old) return 3;
    // Through a temporary file: nothing is left of it.
    fs::remove(disk / "link.tes");
    // With the second name gone the writer takes its other way, where the full disk stops the
    // temporary file and the target is never touched.
    const WriteResult renamed = WriteFileSafely(target, data);
    if (renamed.ok || renamed.inPlace || renamed.error != ENOSPC || ReadText(target) != old) return 4;
    std::error_code ec;
    // The two entries are the icon and the filler. If the folder cannot be listed, the iterator
    // equals the end one, the count is 0 and the check fails.
    return std::distance(fs::directory_iterator(disk, ec), fs::directory_iterator()) == 2 ? 0 : 5;
  });
  // The skip is declared here because one made in the child would end with the child's process.
  if (tesserak::testing::ExitCodeOf(status) == kNoMount) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
}

}  // namespace
}  // namespace tesserak::fileio
