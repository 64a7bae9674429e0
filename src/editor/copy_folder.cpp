#include "editor/copy_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>

#include "editor/background_store.h"
#include "editor/recovered_file.h"

namespace tesserak::editor {

namespace fs = std::filesystem;

namespace {

std::string Failed(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A name no other editor's copy has: this process's, and a random part for
// an earlier process of the same number.
fs::path NewCopyPath(const fs::path& folder) {
  std::random_device random;
  constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (;;) {
    std::string name = "icon-" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i) name += kDigits[random() % kDigits.size()];
    const fs::path path = folder / (name + ".TES");
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return path;
  }
}

// A new name in the folder lasts a power loss once the folder is synced.
int SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace

// The safe writer's system calls for the copy, keeping the copy's name locked.
class CopyLockingOps final : public fileio::FileOps {
 public:
  explicit CopyLockingOps(fileio::FileOps& base) : base_(base) {}
  ~CopyLockingOps() override {
    CloseFd(held_);
    CloseFd(pending_);
  }

  int create(const fs::path& path, unsigned mode) override {
    const int fd = base_.create(path, mode);
    if (fd < 0) return fd;
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      CloseFd(pending_);
      pending_ = lock;
      return fd;
    }
    const int error = errno;
    if (lock >= 0) ::close(lock);
    base_.close(fd);
    // A start-up found the new file first and takes it for a left-over,
    // which it removes: another name.
    if (error == EWOULDBLOCK) {
      errno = EEXIST;
      return -1;
    }
    base_.remove(path);
    errno = error;
    return -1;
  }
  int rename(const fs::path& from, const fs::path& to) override {
    const int renamed = base_.rename(from, to);
    if (renamed == 0) {
      // The name is the new file's, which is locked: the old one's lock can go.
      CloseFd(held_);
      held_ = std::exchange(pending_, -1);
    }
    return renamed;
  }
  // Only the temporary file of a write that failed is removed this way.
  int remove(const fs::path& path) override {
    const int removed = base_.remove(path);
    const int error = errno;
    CloseFd(pending_);
    errno = error;
    return removed;
  }

  int openExisting(const fs::path& path) override { return base_.openExisting(path); }
  long read(int fd, std::uint8_t* data, std::size_t size) override { return base_.read(fd, data, size); }
  long write(int fd, const std::uint8_t* data, std::size_t size) override { return base_.write(fd, data, size); }
  int lock(int fd) override { return base_.lock(fd); }
  int truncate(int fd, std::uint64_t length) override { return base_.truncate(fd, length); }
  int sync(int fd) override { return base_.sync(fd); }
  int close(int fd) override { return base_.close(fd); }
  int chmod(int fd, unsigned mode) override { return base_.chmod(fd, mode); }
  int chown(int fd, unsigned owner, unsigned group) override { return base_.chown(fd, owner, group); }
  int copyAttributes(const fs::path& from, int to) override { return base_.copyAttributes(from, to); }

  bool holdsCopy() const { return held_ >= 0; }
  void letGo() { CloseFd(held_); }

 private:
  fileio::FileOps& base_;
  int held_ = -1;     // the file that has the copy's name, locked
  int pending_ = -1;  // a new file, locked from its making until it takes the name or is removed
};

std::optional<fs::path> DefaultCopyFolder() {
  // Relative paths are not valid there.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    return fs::path(state) / "tesserak";
  }
  const std::optional<fs::path> home = HomeFolder();
  if (!home) return std::nullopt;
  return *home / ".local" / "state" / "tesserak";
}

std::string PrepareCopyFolder(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return Failed(made, errno);
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed(folder, errno);
  std::string problem;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem = Failed(folder, errno);
  } else if (info.st_uid != ::geteuid()) {
    problem = folder.string() + ": the folder is another user's";
  } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    problem = Failed(folder, errno);
  }
  ::close(fd);
  return problem;
}

FolderCopyStore::FolderCopyStore(fs::path folder, fileio::FileOps& ops)
    : folder_(std::move(folder)), path_(NewCopyPath(folder_)), ops_(std::make_unique<CopyLockingOps>(ops)) {}

FolderCopyStore::~FolderCopyStore() = default;

void FolderCopyStore::keep(IconFileBytes iconFile) {
  const fileio::WriteResult written = fileio::WriteFileSafely(path_, iconFile, *ops_);
  if (!written.ok) {
    problem_ = "recovery copy not written: " + Failed(path_, written.error);
  } else if (SyncFolder(folder_) != 0) {
    problem_ = "recovery copy not synced: " + Failed(folder_, errno);
  }
}

void FolderCopyStore::remove() {
  if (!ops_->holdsCopy()) return;
  // The name goes first: a start-up never finds the copy unlocked.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) problem_ = "recovery copy not removed: " + Failed(path_, errno);
  ops_->letGo();
}

std::string FolderCopyStore::takeProblem() { return std::exchange(problem_, {}); }

CopyPlace::Started FolderCopies::start(std::ostream& console, fileio::FileOps& ops) {
  if (const std::string problem = PrepareCopyFolder(folder_); !problem.empty()) {
    console << "tesserak: no recovery copies: " << problem << "\n";
    return {};
  }
  Started started{RecoverLeftCopies(folder_, console, ops), std::make_unique<FolderCopyStore>(folder_, ops)};
  if (inBackground_) started.store = std::make_unique<BackgroundStore>(std::move(started.store));
  return started;
}

}  // namespace tesserak::editor
