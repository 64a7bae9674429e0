// The start-up's part of recovery copies: the copies of editors that ended
// without removing theirs become recovered files.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "editor/copy_folder.h"
#include "editor/recovered_file.h"
#include "fileio/reading.h"
#include "iconfile/icon_codec.h"

namespace tesserak::editor {

namespace fs = std::filesystem;

namespace {

// Names tried for a damaged copy before it stays where it is.
constexpr int kMaxAsideNames = 100;

bool IsCopyName(std::string_view name) { return name.starts_with("icon-") && name.ends_with(".TES"); }
// The safe writer's temporary file beside a copy.
bool IsTempName(std::string_view name) {
  return name.starts_with(".icon-") && name.find(".TES.tmp-") != std::string_view::npos;
}

struct LeftCopy {
  fs::path path;
  int fd;  // locked
  timespec written;
};

// The file open and locked when its lock is free and the name still leads to
// the file locked, else -1. A running editor holds its copy's lock, and locks
// a new file before giving it the name: a lock got on a file that has lost
// the name meanwhile is the old file's.
int TakeIfLeft(const fs::path& path, struct stat& held,
               const std::function<void(const fs::path&)>& beforeLock) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (beforeLock) beforeLock(path);
  struct stat named {};
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Renames the copy aside without replacing a file; the new path, or none.
std::optional<fs::path> SetAside(const fs::path& path) {
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    fs::path aside = path;
    aside += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    // A file system without the flag: a second name, then the first one goes.
    if (errno != EINVAL || ::link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    ::unlink(path.c_str());
    return aside;
  }
  return std::nullopt;
}

// The recovered file written from the copy, if it was.
std::optional<fs::path> WriteOut(const LeftCopy& copy, std::ostream& console, fileio::FileOps& ops) {
  const fileio::ReadResult read = fileio::ReadStreamBounded(copy.fd, iconfile::kMaxIconFileSize);
  if (read.status != fileio::ReadStatus::kOk || !iconfile::Parse(read.bytes).ok()) {
    const std::optional<fs::path> aside = SetAside(copy.path);
    console << "tesserak: damaged recovery copy set aside as " << aside.value_or(copy.path).string() << "\n";
    return std::nullopt;
  }
  const RecoveredFile file = WriteRecoveredFile(read.bytes, copy.written.tv_sec, ops);
  if (!file.path) {
    console << "tesserak: recovered icon kept in " << copy.path.string() << ", no recovery file could be written ("
            << file.failures << ")\n";
    return std::nullopt;
  }
  console << "tesserak: recovered unsaved icon saved to " << file.path->string() << "\n";
  // The new file is synced: the copy can go, the lock still held.
  ::unlink(copy.path.c_str());
  return file.path;
}

}  // namespace

std::vector<fs::path> RecoverLeftCopies(const fs::path& folder, std::ostream& console, fileio::FileOps& ops,
                                        const std::function<void(const fs::path&)>& beforeLock) {
  std::vector<LeftCopy> copies;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    const bool copy = IsCopyName(name);
    if (!copy && !IsTempName(name)) continue;
    struct stat held {};
    const int fd = TakeIfLeft(path, held, beforeLock);
    if (fd < 0) continue;
    if (copy) {
      copies.push_back({path, fd, held.st_mtim});
    } else {
      ::unlink(path.c_str());  // a write cut short
      ::close(fd);
    }
  }
  if (ec) console << "tesserak: recovery copies not looked for: " << folder.string() << ": " << ec.message() << "\n";

  std::sort(copies.begin(), copies.end(), [](const LeftCopy& a, const LeftCopy& b) {
    return a.written.tv_sec != b.written.tv_sec ? a.written.tv_sec < b.written.tv_sec
                                                : a.written.tv_nsec < b.written.tv_nsec;
  });
  std::vector<fs::path> written;
  for (const LeftCopy& copy : copies) {
    if (std::optional<fs::path> file = WriteOut(copy, console, ops)) written.push_back(std::move(*file));
    ::close(copy.fd);
  }
  return written;
}

}  // namespace tesserak::editor
