#include "safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tesserak::iconfile {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tesserak-safe-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> Entries(const fs::path& where) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
    return names;
  }
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  static Bytes AsBytes(std::string_view text) { return {text.begin(), text.end()}; }

  fs::path dir_;
};

// --- names

TEST(PathFromCp437, RefusesEmptyNamesAndControlCodes) {
  EXPECT_FALSE(PathFromCp437(""));
  EXPECT_FALSE(PathFromCp437("\x01"));  // the input line's Esc marker
  EXPECT_FALSE(PathFromCp437("A\x1B.TES"));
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

// --- safe writing

// Fails one chosen step with a chosen errno, and records the temporary file.
class FailingOps : public FileOps {
 public:
  enum class Fail { kNone, kCreate, kChmod, kWrite, kShortThenFail, kSync, kClose, kRename };
  explicit FailingOps(Fail fail) : fail_(fail) {}

  int create(const fs::path& path, unsigned mode) override {
    created = path;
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
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const WriteResult r = WriteFileSafely(target, AsBytes("new"));
    ::_exit(!r.ok && r.failedStep == WriteStep::kCreate && r.error == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"locked.tes"});
}

TEST_F(WriteFileSafelyTest, WritesThroughSymbolicLinks) {
  fs::create_directory(dir_ / "real");
  WriteFile(dir_ / "real" / "icon.tes", "old");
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
  const fs::path target = dir_ / std::string(250, 'n');
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("long")).ok);
  EXPECT_EQ(ReadText(target), "long");
}

}  // namespace
}  // namespace tesserak::iconfile
