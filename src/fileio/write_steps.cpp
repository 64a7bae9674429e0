#include "fileio/write_steps.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tesserak::fileio::steps {
namespace {

// What the signal handler sees: each temporary file's path in a fixed
// buffer, and whether it still has to be removed.
char gTempPaths[kTempSlots][PATH_MAX];
volatile std::sig_atomic_t gTempExists[kTempSlots] = {};
volatile std::sig_atomic_t gInterrupted = 0;

// Leaves the signal to whoever comes after: the program ends by it unless
// something acts on it.
bool RemoveTemps(int) {
  for (std::size_t slot = 0; slot < kTempSlots; ++slot) {
    if (gTempExists[slot] != 0) {
      ::unlink(gTempPaths[slot]);
      gTempExists[slot] = 0;
    }
  }
  gInterrupted = 1;
  return false;
}

}  // namespace

TempFileGuard::TempFileGuard() {
  const endsignals::Held held;
  for (auto& exists : gTempExists) exists = 0;
  gInterrupted = 0;
  listening_.emplace(endsignals::Turn::kCleanUp, RemoveTemps);
}

bool TempFileGuard::fits(const std::filesystem::path& temp) { return temp.native().size() < PATH_MAX; }

void TempFileGuard::created(std::size_t slot, const std::filesystem::path& temp) {
  std::memcpy(gTempPaths[slot], temp.c_str(), temp.native().size() + 1);
  gTempExists[slot] = 1;
}

void TempFileGuard::gone(std::size_t slot) { gTempExists[slot] = 0; }

bool TempFileGuard::interrupted() const { return gInterrupted != 0; }

// With signals held, a waiting signal goes straight to the handling after ours.
void TempFileGuard::restore() {
  const endsignals::Held held;
  listening_.reset();
}

bool WriteAll(FileOps& ops, int fd, std::span<const std::uint8_t> data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const long got = ops.write(fd, data.data() + written, data.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(got);
  }
  return true;
}

// The file's new content written over its old one, which is put back on a
// failure.
WriteResult RewriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> data, FileOps& ops) {
  WriteResult result;
  result.inPlace = true;
  const auto fail = [&](WriteStep step, int error) {
    result.failedStep = step;
    result.error = error;
    return result;
  };
  const int fd = ops.openExisting(target);
  if (fd < 0) return fail(WriteStep::kOpen, errno);
  const auto failOpen = [&](WriteStep step, int error) {
    ops.close(fd);
    return fail(step, error);
  };
  // Another rewrite of the file waits for this one to end, and this for it.
  if (ops.lock(fd) != 0) return failOpen(WriteStep::kLock, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failOpen(WriteStep::kOpen, errno);
  if (!S_ISREG(info.st_mode)) return failOpen(WriteStep::kOpen, EINVAL);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxRewrittenFileSize) return failOpen(WriteStep::kRead, EFBIG);

  std::vector<std::uint8_t> old(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == old.size()) {
      if (filled > kMaxRewrittenFileSize) return failOpen(WriteStep::kRead, EFBIG);
      old.resize(std::min(kMaxRewrittenFileSize + 1, filled * 2));
    }
    const long got = ops.read(fd, old.data() + filled, old.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failOpen(WriteStep::kRead, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  old.resize(filled);

  // A signal now would leave the file half written: it waits until the file
  // is whole again, new or old. The content goes over the old one and the
  // file is cut to its length after that.
  const endsignals::Held held;
  WriteStep failed = WriteStep::kWrite;
  const auto overwrite = [&](std::span<const std::uint8_t> content) {
    failed = WriteStep::kWrite;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(ops, fd, content)) return false;
    failed = WriteStep::kTruncate;
    if (ops.truncate(fd, content.size()) != 0) return false;
    failed = WriteStep::kSync;
    return ops.sync(fd) == 0;
  };
  if (!overwrite(data)) {
    const WriteStep step = failed;
    const int error = errno;
    result.oldContentLost = !overwrite(old);
    return failOpen(step, error);
  }
  // Synced: the new content is on the disk whatever close says.
  ops.close(fd);
  result.ok = true;
  return result;
}

}  // namespace tesserak::fileio::steps
