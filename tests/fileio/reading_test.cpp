// Names, bounded reading, and one file under two names.
#include "fileio/reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace tesserak::fileio {
namespace {

// --- bounded reading

// A limit of the size the programs use.
constexpr std::size_t kLimit = 1024 * 1024;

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
  EXPECT_EQ(ReadFileBounded("/dev/zero", kLimit).status, ReadStatus::kDamaged);
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReadFileBounded(dir_ / "pipe", kLimit).status, ReadStatus::kDamaged);
}

TEST_F(ReadFileBoundedTest, NamedPipesAreReadWhenAskedFor) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader comes first, and has to wait for its writer and then for the data.
  for (const std::string& data : {std::string("0123456789"), std::string("0123456789A")}) {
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
    for (int tries = 0; tries < 10000 && fd < 0; ++tries) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0 && errno != ENXIO) break;
      if (fd < 0) ::usleep(1000);
    }
    EXPECT_GE(fd, 0) << "the reader never opened the pipe";
    EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // A too large input ends the reading without waiting for the writer to end.
    const bool tooLarge = data.size() > 10;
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
    const ReadResult result = ReadStreamBounded(fd, kLimit);
    ::close(fd);
    return result;
  };
  EXPECT_EQ(readOpened("/dev/zero").error, EFBIG);
  EXPECT_EQ(readOpened("/dev/null").status, ReadStatus::kOk);
  const ReadResult folder = readOpened("/");
  EXPECT_EQ(folder.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(folder.error, EISDIR);
  const ReadResult closed = ReadStreamBounded(-1, 10);
  EXPECT_EQ(closed.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(closed.error, EBADF);
}

// --- one file under two names

using SameFileTest = TempDir;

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

}  // namespace
}  // namespace tesserak::fileio
