/*
 * Tests name conversion, bounded reading, file identity and saving on real files in a fresh
 * directory. WriteFileSafely is expected to save in one of two ways: through a temporary file
 * renamed over the target, or by rewriting the target in place when a rename would break a hard
 * link or lose the owner, or when the folder takes no new file. Subclasses of FileOps replace
 * single steps to inject failures, short writes and signals. The checks then compare content,
 * inode, mode and directory entries, so a leftover temporary file fails a test.
 */
#include "iconfile/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/child_process.h"

namespace tesserak::iconfile {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test an empty directory of its own and deletes it afterwards. The using aliases
// further down share this fixture but give each group its own suite name in the results.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable string, and
    // dir_ can take the path only after the call.
    std::string pattern = (fs::temp_directory_path() / "tesserak-safe-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so a missing file looks like an empty
  // one here; Entries tells them apart.
  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> Entries(const fs::path& where) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
    return names;
  }
  // The mask drops the file type and keeps the permission, set-id and sticky bits. EXPECT is used
  // because a fatal ASSERT works only in functions returning void.
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  static Bytes AsBytes(std::string_view text) { return {text.begin(), text.end()}; }
  static struct stat Info(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
  }

  fs::path dir_;
};

// --- names

TEST(PathFromCp437, RefusesEmptyNamesAndControlCodes) {
  EXPECT_FALSE(PathFromCp437(""));
  EXPECT_FALSE(PathFromCp437("\x01"));  // the input line's Esc marker
  EXPECT_FALSE(PathFromCp437("A\x1B.TES"));
  // The explicit length keeps the NUL and the B in the view; built from the literal alone, the
  // name would be just A.
  EXPECT_FALSE(PathFromCp437(std::string_view("A\0B", 3)));
  EXPECT_EQ(PathFromCp437("ICONS/DISK.TES"), fs::path("ICONS/DISK.TES"));
  EXPECT_EQ(PathFromCp437("\x81\xE1.TES"), fs::path("\xC3\xBC\xC3\x9F.TES"));  // u umlaut, sharp s
}

// --- bounded reading

using ReadFileBoundedTest = TempDir;

TEST_F(ReadFileBoundedTest, ReadsRegularFilesUpToTheLimit) {
  WriteFile(dir_ / "a", "0123456789");
  const ReadResult whole = ReadFileBounded(dir_ / "a", 10);
  EXPECT_EQ(whole.status, ReadStatus::kOk);
  EXPECT_EQ(whole.bytes, AsBytes("0123456789"));
  // The limit is inclusive: ten bytes pass with a limit of 10, while with 9 the file is refused
  // instead of being cut to nine bytes.
  EXPECT_EQ(ReadFileBounded(dir_ / "a", 9).status, ReadStatus::kDamaged);
  WriteFile(dir_ / "empty", "");
  EXPECT_EQ(ReadFileBounded(dir_ / "empty", 10).status, ReadStatus::kOk);
}

TEST_F(ReadFileBoundedTest, FoldersAndMissingFilesCannotBeOpened) {
  EXPECT_EQ(ReadFileBounded(dir_ / "missing", 100).status, ReadStatus::kCannotOpen);
  EXPECT_EQ(ReadFileBounded(dir_, 100).status, ReadStatus::kCannotOpen);
  EXPECT_EQ(ReadFileBounded(dir_ / "missing" / "x", 100).status, ReadStatus::kCannotOpen);
  EXPECT_EQ(ReadFileBounded("", 100).status, ReadStatus::kCannotOpen);
}

TEST_F(ReadFileBoundedTest, DevicesAndPipesAreDamagedWithoutBlocking) {
  // /dev/zero never ends; a pipe without a writer would block an open.
  EXPECT_EQ(ReadFileBounded("/dev/zero", kMaxIconFileSize).status, ReadStatus::kDamaged);
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReadFileBounded(dir_ / "pipe", kMaxIconFileSize).status, ReadStatus::kDamaged);
}

TEST_F(ReadFileBoundedTest, NamedPipesAreReadWhenAskedFor) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader comes first, and has to wait for its writer and then for the data.
  for (const std::string& data : {std::string("0123456789"), std::string("0123456789A")}) {
    // The child leaves through _exit, which skips the test framework and TearDown; otherwise it
    // would run on into the remaining tests and delete the directory under its parent. Its status
    // is 0 when the result is the expected one.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      const ReadResult read = ReadFileBounded(fifo, 10, PipeReading::kRead);
      const bool whole = read.status == ReadStatus::kOk && read.bytes == AsBytes(data);
      const bool tooLarge = read.status == ReadStatus::kDamaged && read.error == EFBIG && read.bytes.empty();
      ::_exit(data.size() <= 10 ? !whole : !tooLarge);
    }
    // A writer cannot open the pipe without blocking until the reader has it open.
    int fd = -1;
    // Opening for writing with O_NONBLOCK fails with ENXIO as long as no reader has the pipe open,
    // so this polls about every millisecond and gives up after 10000 tries, some ten seconds.
    // Another error ends the loop at once.
    for (int tries = 0; tries < 10000 && fd < 0; ++tries) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0 && errno != ENXIO) break;
      if (fd < 0) ::usleep(1000);
    }
    EXPECT_GE(fd, 0) << "the reader never opened the pipe";
    EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // A too large input ends the reading without waiting for the writer to end.
    const bool tooLarge = data.size() > 10;
    // With ten bytes the reader needs this close, as a pipe reports its end only when no writer is
    // left. With eleven the descriptor stays open across waitpid, so a reader that waited for the
    // end would hang here.
    if (!tooLarge) ::close(fd);
    int status = 0;
    EXPECT_EQ(::waitpid(reader, &status, 0), reader);
    if (tooLarge) ::close(fd);
    EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0) << data;
  }
  EXPECT_EQ(ReadFileBounded(fifo, 10).status, ReadStatus::kDamaged) << "refused by default";
}

TEST_F(ReadFileBoundedTest, StreamsAreReadUpToTheLimit) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "0123456789", 10), 10);
  ::close(ends[1]);
  const ReadResult piped = ReadStreamBounded(ends[0], 10);
  ::close(ends[0]);
  EXPECT_EQ(piped.status, ReadStatus::kOk);
  EXPECT_EQ(piped.bytes, AsBytes("0123456789"));

  // One byte more is enough: the writer need not end.
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "0123456789A", 11), 11);
  const ReadResult tooLarge = ReadStreamBounded(ends[0], 10);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(tooLarge.status, ReadStatus::kDamaged);
  EXPECT_EQ(tooLarge.error, EFBIG);

  const auto readOpened = [](const char* path) {
    const int fd = ::open(path, O_RDONLY);
    const ReadResult result = ReadStreamBounded(fd, kMaxIconFileSize);
    ::close(fd);
    return result;
  };
  EXPECT_EQ(readOpened("/dev/zero").error, EFBIG);
  EXPECT_EQ(readOpened("/dev/null").status, ReadStatus::kOk);
  // A folder can be opened read-only, but reading from it gives EISDIR. The result is still
  // kCannotOpen, as for a folder given by path.
  const ReadResult folder = readOpened("/");
  EXPECT_EQ(folder.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(folder.error, EISDIR);
  const ReadResult closed = ReadStreamBounded(-1, 10);
  EXPECT_EQ(closed.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(closed.error, EBADF);
}

// --- one file under two names

using SameFileTest = TempDir;

// Identity, not content, decides: b holds the same text as a but is another file. A missing path
// does not even match itself, because there is no file to compare.
TEST_F(SameFileTest, FollowsLinksAndNeverMatchesAMissingFile) {
  WriteFile(dir_ / "a", "a");
  WriteFile(dir_ / "b", "a");
  fs::create_symlink("a", dir_ / "link");
  fs::create_hard_link(dir_ / "a", dir_ / "hard");
  EXPECT_TRUE(IsSameFile(dir_ / "a", dir_ / "a"));
  EXPECT_TRUE(IsSameFile(dir_ / "link", dir_ / "a"));
  EXPECT_TRUE(IsSameFile(dir_ / "hard", dir_ / "a"));
  EXPECT_TRUE(IsSameFile(dir_ / "." / "a", dir_ / "a"));
  EXPECT_FALSE(IsSameFile(dir_ / "b", dir_ / "a"));
  EXPECT_FALSE(IsSameFile(dir_ / "missing", dir_ / "missing"));
}

// --- safe writing

// Fails one chosen step with a chosen errno, and records the temporary file.
class FailingOps : public FileOps {
 public:
  enum class Fail { kNone, kCreate, kChmod, kWrite, kShortThenFail, kSync, kClose, kRename };
  explicit FailingOps(Fail fail) : fail_(fail) {}

  int create(const fs::path& path, unsigned mode) override {
    created = path;
    // The comma sets errno first and then returns -1, the way a failed system call reports, so the
    // caller sees the chosen error.
    if (fail_ == Fail::kCreate) return errno = EACCES, -1;
    return FileOps::create(path, mode);
  }
  int chmod(int fd, unsigned mode) override {
    if (fail_ == Fail::kChmod) return errno = EPERM, -1;
    return FileOps::chmod(fd, mode);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    if (fail_ == Fail::kWrite) return errno = ENOSPC, -1;
    // The first call stores one byte and says so, the second fails. For "replacement" the
    // temporary file then holds just "r", which must neither reach the target nor stay behind.
    if (fail_ == Fail::kShortThenFail) {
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
    // The descriptor is really closed before the failure is reported; otherwise this case would
    // leak it.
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
  // The caller must go on from the returned count: the 14 bytes of "second, longer" need at least
  // five writes, 3 + 3 + 3 + 3 + 2.
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    return FileOps::write(fd, data, std::min<std::size_t>(size, 3));
  }
};

using WriteFileSafelyTest = TempDir;

TEST_F(WriteFileSafelyTest, CreatesAndReplacesFiles) {
  const fs::path target = dir_ / "ICON.TES";
  FailingOps spy(FailingOps::Fail::kNone);
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("first"), spy).ok);
  // rename works only within one file system, so a temporary file in another directory could fail
  // with EXDEV.
  EXPECT_EQ(spy.created.parent_path(), dir_);  // the temporary file sits beside the target
  EXPECT_EQ(ReadText(target), "first");
  // umask returns the old mask only while setting a new one, so it is set to 0 and put back at
  // once. With a mask of 022 the new file must have mode 0644.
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
  // Modes such as 0777 show that the old bits are set explicitly: a file merely created under a
  // mask of 022 would end up as 0755.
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
  // Replacing a file by rename needs write permission on the folder, not on the file. With the
  // folder open to everyone, it takes a check of the file itself to refuse this save.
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
  // A relative link target is resolved from the folder of the link, not from the working
  // directory. Saving through link2.tes has to follow two links, and a rename onto either name
  // would replace that link with a plain file.
  fs::create_symlink("real/icon.tes", dir_ / "link.tes");
  fs::create_symlink("link.tes", dir_ / "link2.tes");
  ASSERT_TRUE(WriteFileSafely(dir_ / "link2.tes", AsBytes("new")).ok);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.tes"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link2.tes"));
  EXPECT_EQ(ReadText(dir_ / "real" / "icon.tes"), "new");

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
  // A refused chmod counts as part of creating the file, so it is reported as kCreate with its own
  // errno. kShortThenFail differs from kWrite in that part of the data is already stored.
  const Case cases[] = {
      {Fail::kCreate, WriteStep::kCreate, EACCES}, {Fail::kChmod, WriteStep::kCreate, EPERM},
      {Fail::kWrite, WriteStep::kWrite, ENOSPC},   {Fail::kShortThenFail, WriteStep::kWrite, ENOSPC},
      {Fail::kSync, WriteStep::kSync, EIO},        {Fail::kClose, WriteStep::kClose, EIO},
      {Fail::kRename, WriteStep::kRename, EXDEV},
  };
  const fs::path target = dir_ / "keep.tes";
  const std::string old = std::string("old\r\n\x1A contents", 15);
  WriteFile(target, old);
  for (const Case& c : cases) {
    FailingOps ops(c.fail);
    const WriteResult result = WriteFileSafely(target, AsBytes("replacement"), ops);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedStep, c.step) << static_cast<int>(c.fail);
    EXPECT_EQ(result.error, c.error) << static_cast<int>(c.fail);
    EXPECT_EQ(ReadText(target), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"keep.tes"}) << static_cast<int>(c.fail);
  }
  // Also where there was no file before.
  FailingOps ops(Fail::kSync);
  EXPECT_FALSE(WriteFileSafely(dir_ / "new.tes", AsBytes("x"), ops).ok);
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"keep.tes"});
}

// A rename would replace a named pipe with a regular file without an error, so the type of the
// target has to be checked beforehand. The folder case expects kCreate, not kRename: the refusal
// comes before the data is written.
TEST_F(WriteFileSafelyTest, NeverReplacesFoldersOrDevices) {
  fs::create_directory(dir_ / "folder.tes");
  const WriteResult folder = WriteFileSafely(dir_ / "folder.tes", AsBytes("x"));
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(folder.failedStep, WriteStep::kCreate);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.tes"));
  EXPECT_FALSE(WriteFileSafely(dir_ / "missing" / "x.tes", AsBytes("x")).ok);
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileSafely(dir_ / "pipe", AsBytes("x")).ok);
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"folder.tes", "pipe"}));
}

TEST_F(WriteFileSafelyTest, LongNamesStillGetATemporaryFile) {
  // Linux file systems commonly limit a name to 255 bytes. With 250 used, a temporary name formed
  // by adding more than five characters to the target's would be too long.
  const fs::path target = dir_ / std::string(250, 'n');
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("long")).ok);
  EXPECT_EQ(ReadText(target), "long");
}

// --- rewriting in place

using RewriteInPlaceTest = TempDir;

TEST_F(RewriteInPlaceTest, HardLinksStayOneFile) {
  const fs::path target = dir_ / "icon.tes";
  WriteFile(target, "old content");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_hard_link(target, dir_ / "other.tes");
  const struct stat before = Info(target);
  // The second text replaces 23 bytes with one: if the file were not cut, "xhe new, longer
  // content" would be left. The save goes to other.tes and is read through icon.tes, which works
  // only if both still name one inode.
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
  // mkdtemp creates the directory with mode 0700, which would keep another user from reaching the
  // folder inside it.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(target.c_str(), tesserak::testing::kNobody, tesserak::testing::kNobody), 0);
  } else {
    // Without write permission on the folder no temporary file can be made, though the file in it
    // stays writable. The mode goes back to 0755 after the child has ended, as TearDown could not
    // delete entries from the folder otherwise.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  const struct stat before = Info(target);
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
  int chown(int, unsigned, unsigned) override { return errno = EPERM, -1; }
};

TEST_F(RewriteInPlaceTest, AnOwnerANewFileCannotHaveIsKeptInPlace) {
  const fs::path target = dir_ / "theirs.tes";
  WriteFile(target, "old");
  const struct stat before = Info(target);
  NoChown ops;
  // The refused chown must neither fail the save nor leave a file with the wrong owner: the
  // temporary file goes away and the content is written into the existing inode.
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
  // If the owner were not handed over, the saved file would be root's, and with mode 0604 its user
  // could no longer write it.
  ASSERT_EQ(::chown(target.c_str(), tesserak::testing::kNobody, tesserak::testing::kNobody), 0);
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
  enum class Fail { kOpen, kRead, kTruncate, kDiskFills, kSync, kPutBack };
  explicit InPlaceFault(Fail fail) : fail_(fail) {}

  int openExisting(const fs::path& path) override {
    if (fail_ == Fail::kOpen) return errno = EACCES, -1;
    return FileOps::openExisting(path);
  }
  long read(int fd, std::uint8_t* data, std::size_t size) override {
    if (fail_ == Fail::kRead) return errno = EIO, -1;
    return FileOps::read(fd, data, size);
  }
  int truncate(int fd) override {
    // Only the first truncate fails, so a later one during the recovery gets through. sync counts
    // its calls for the same reason.
    if (fail_ == Fail::kTruncate && ++truncates_ == 1) return errno = EIO, -1;
    return FileOps::truncate(fd);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // The first write gets part of the way; then the disk is full, for the
    // first write only or for good.
    ++writes_;
    // The first write stores "a rep", the second reports a full disk, and from the third on writes
    // succeed, so the old content can return. kPutBack fails every write, the recovery's too,
    // which is the one case where the old content is lost.
    if (fail_ == Fail::kDiskFills && writes_ == 1) return FileOps::write(fd, data, std::min<std::size_t>(size, 5));
    if (fail_ == Fail::kDiskFills && writes_ == 2) return errno = ENOSPC, -1;
    if (fail_ == Fail::kPutBack) return errno = ENOSPC, -1;
    return FileOps::write(fd, data, size);
  }
  int sync(int fd) override {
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
  const Case cases[] = {
      {Fail::kOpen, WriteStep::kOpen, EACCES, false},    {Fail::kRead, WriteStep::kRead, EIO, false},
      {Fail::kTruncate, WriteStep::kTruncate, EIO, false}, {Fail::kDiskFills, WriteStep::kWrite, ENOSPC, false},
      {Fail::kSync, WriteStep::kSync, EIO, false},       {Fail::kPutBack, WriteStep::kWrite, ENOSPC, true},
  };
  const fs::path target = dir_ / "keep.tes";
  const std::string old = std::string("old\r\n\x1A\0 contents", 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fail));
    WriteFile(target, old);
    // The second name makes the save go in place. It is removed at the end of each round, because
    // create_hard_link throws when the name exists.
    fs::create_hard_link(target, dir_ / "link.tes");
    const struct stat before = Info(target);
    InPlaceFault ops(c.fail);
    // The replacement has 41 bytes against 16 old ones. When sync fails, the longer text has
    // already been written, so putting the old content back must also cut off the tail.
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
  // One byte over the limit is enough for a refusal before anything is changed: without a copy in
  // memory a failed rewrite could not be undone.
  fs::resize_file(target, kMaxRewrittenFileSize + 1);
  const WriteResult large = WriteFileSafely(target, AsBytes("new"));
  EXPECT_FALSE(large.ok);
  EXPECT_EQ(large.failedStep, WriteStep::kRead);
  EXPECT_EQ(large.error, EFBIG);
  EXPECT_EQ(fs::file_size(target), kMaxRewrittenFileSize + 1);
}

// A small disk that really fills: a tmpfs of its own in a mount namespace of
// the child's own.
TEST_F(RewriteInPlaceTest, AFullDiskDuringTheRewrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  // Kept apart from the codes 1 to 5 below, so that a system that allows no mount skips the test
  // instead of failing it.
  constexpr int kNoMount = 77;
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  const int status = tesserak::testing::RunInChild([&] {
    // The mounts are made private before the tmpfs is added, so that it does not spread to the
    // parent's namespace. It disappears together with the child's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tesserak-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return kNoMount;
    }
    const fs::path target = disk / "icon.tes";
    const std::string old(100, 'o');
    WriteFile(target, old);
    if (::link(target.c_str(), (disk / "link.tes").c_str()) != 0) return 1;
    // Fill every block that is left.
    const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::vector<char> block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    // The data needs eight times 4096 bytes, but the filler has taken what was free, leaving
    // little more than the target's own block to reuse. The rewrite runs out of space, and the old
    // 100 bytes must still fit back in.
    const Bytes data(32 * 1024, 'n');
    const WriteResult inPlace = WriteFileSafely(target, data);
    if (inPlace.ok || !inPlace.inPlace || inPlace.failedStep != WriteStep::kWrite || inPlace.error != ENOSPC) return 2;
    if (inPlace.oldContentLost || ReadText(target) != old) return 3;
    // Through a temporary file: nothing is left of it.
    fs::remove(disk / "link.tes");
    // With the link gone the target has one name, so this save no longer goes in place. Afterwards
    // the disk must hold two entries, icon.tes and filler.
    const WriteResult renamed = WriteFileSafely(target, data);
    if (renamed.ok || renamed.inPlace || renamed.error != ENOSPC || ReadText(target) != old) return 4;
    std::error_code ec;
    return std::distance(fs::directory_iterator(disk, ec), fs::directory_iterator()) == 2 ? 0 : 5;
  });
  if (tesserak::testing::ExitCodeOf(status) == kNoMount) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0);
}

// --- signals during a write

// Raises a signal from inside one step of a write, as a Ctrl-C or a kill
// during a long sync would.
class RaisingOps : public FileOps {
 public:
  enum class At { kSync, kWrite };
  RaisingOps(At at, int signal) : at_(at), signal_(signal) {}
  int sync(int fd) override {
    if (at_ == At::kSync) ::raise(signal_);
    return FileOps::sync(fd);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    // The signal comes once, after a single byte has been stored, so it strikes while the content
    // is incomplete; later writes pass straight through.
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
      // SIG_DFL undoes whatever the child inherited. The temporary file has to be removed before
      // the signal ends the process, and the return of 1 is reached only if the process survives.
      std::signal(signal, SIG_DFL);
      RaisingOps ops(RaisingOps::At::kSync, signal);
      WriteFileSafely(target, AsBytes("new"), ops);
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
      if (result.ok || result.error != EINTR || gCaught != signal) return 1;
      for (const int other : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        ::sigaction(other, nullptr, &now);
        // Handlers set for the duration of the save must be gone by now: the raised signal has
        // NoteSignal again and the other two have the default.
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
  fs::create_hard_link(target, dir_ / "link.tes");
  // A process that died at the signal would leave one byte of new content and nothing of the old.
  // The other 9999 bytes must be written before SIGTERM takes effect, and it must still take
  // effect, or the child would exit with 1.
  const std::string text(10000, 'n');
  const int status = tesserak::testing::RunInChild([&] {
    std::signal(SIGTERM, SIG_DFL);
    RaisingOps ops(RaisingOps::At::kWrite, SIGTERM);
    WriteFileSafely(target, AsBytes(text), ops);
    return 1;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadText(target), text) << "the whole new content, not a part";
}

}  // namespace
}  // namespace tesserak::iconfile
