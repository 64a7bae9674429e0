// Safe writing: a temporary file synced and renamed over the target (or the
// file rewritten in place where a new one would change it), with a seam for
// injecting failures; many files with their syncs taken together; names that
// stand for open descriptors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesserak::fileio {

// The steps of a safe write, for reports and for injected failures. kOpen,
// kLock, kRead and kTruncate belong to the rewrite in place only.
enum class WriteStep { kCreate, kWrite, kSync, kClose, kRename, kOpen, kRead, kTruncate, kLock };

// The system calls of a safe write. Tests override them to fail at any step.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // A new temporary file; fd or -1 (errno set).
  virtual int create(const std::filesystem::path& path, unsigned mode);
  // The existing file, to be rewritten in place; fd or -1 (errno set).
  virtual int openExisting(const std::filesystem::path& path);
  // An exclusive flock on an open file, waited for at most kLockWaitMilliseconds; 0
  // or -1 (errno set, EWOULDBLOCK when it stayed taken).
  virtual int lock(int fd);
  virtual long read(int fd, std::uint8_t* data, std::size_t size);
  virtual long write(int fd, const std::uint8_t* data, std::size_t size);
  // Sets the length of an open file.
  virtual int truncate(int fd, std::uint64_t length);
  virtual int sync(int fd);
  // Starts writing an open file's data to the disk without waiting for it
  // (a later sync then waits less); errors are left to that sync.
  virtual void startWriteback(int fd);
  virtual int close(int fd);
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // The same, but failing with EEXIST when to exists (also as a link).
  virtual int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual int remove(const std::filesystem::path& path);
  // Sets the permission bits of an open file exactly (no umask).
  virtual int chmod(int fd, unsigned mode);
  virtual int chown(int fd, unsigned owner, unsigned group);
  // Gives an open file the extended attributes of the file at from: its
  // access ACL (or none), user.* and every other attribute this user can
  // read. 0 or -1 (errno set).
  virtual int copyAttributes(const std::filesystem::path& from, int to);
};
FileOps& SystemFileOps();

// The largest old file a rewrite in place keeps in memory to put back.
inline constexpr std::size_t kMaxRewrittenFileSize = 16 * 1024 * 1024;
// How long a rewrite in place waits for another writer's lock on the file.
inline constexpr int kLockWaitMilliseconds = 10000;

// What a write does with a file that already has the name.
enum class ExistingFile {
  kReplace,  // it is replaced (a symbolic link is written through)
  kKeep,     // it stays: the write fails with EEXIST (EISDIR for a folder),
             // also for a link, or for a file that appears during the write
};

struct WriteResult {
  bool ok = false;
  WriteStep failedStep = WriteStep::kCreate;  // when !ok
  int error = 0;                              // errno when !ok; EINTR when a signal came
  bool inPlace = false;                       // the file was (to be) rewritten in place
  bool oldContentLost = false;                // in place: the old content could not be put back
};

// Writes data to a new temporary file beside the target, syncs it, gives it
// the old file's owner, group, permission bits, ACL and other extended
// attributes and renames it over the target. Where that would change the
// file in other ways, the file is rewritten in place instead: when the folder
// cannot take a new file, the file has more than one link, or its owner,
// group or attributes cannot be given to the new file. In place, the file is
// locked (flock) against other rewrites, the old content is read first (at
// most kMaxRewrittenFileSize), then the new content is written over it, the
// file cut to its length and synced with SIGINT, SIGTERM and SIGHUP held
// back; on a failure the old content is written back.
//
// A symbolic link is written through to its target, but never a link of
// /proc such as /dev/stdout or /dev/fd/N, whose text names no file to replace
// (EINVAL). On any failure the old file stays as it was and no temporary file
// is left. An existing target that is not a regular file (a folder, a device)
// is never replaced: that fails at kCreate.
//
// While the temporary file exists, SIGINT, SIGTERM and SIGHUP remove it, then
// go to the handling they had before (a process that ignored them still
// does): by default the process ends by the signal; when a handler of the
// program's returns, the write fails with EINTR, with the old file and the
// handlers as they were. One write at a time: writes from several threads
// take turns (the signals are best blocked in all threads but one).
WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                            FileOps& ops = SystemFileOps(), ExistingFile existing = ExistingFile::kReplace);

// How many files a SafeWriteBatch syncs together.
inline constexpr std::size_t kBatchFiles = 16;

namespace steps {
class TempFileGuard;
}

// Several files written as WriteFileSafely writes each one, with their syncs
// taken together, for a program that writes many files in one run: each
// file's new content goes to its temporary file at once and its write-back
// starts; after kBatchFiles of them (or at finish) every pending temporary
// file is synced, and only then is each renamed over its target. No file is
// renamed before its own content is synced, so each keeps WriteFileSafely's
// safety: after a crash or a power loss its name holds the old content or
// the new, whole. A file rewritten in place is written and synced at once.
// While files are pending the batch holds the lock that makes writes take
// turns, and SIGINT, SIGTERM and SIGHUP remove every pending temporary file
// (the files renamed before stay new).
class SafeWriteBatch {
 public:
  using Done = std::function<void(const WriteResult&)>;

  explicit SafeWriteBatch(FileOps& ops = SystemFileOps());
  ~SafeWriteBatch();  // finishes what is pending
  SafeWriteBatch(const SafeWriteBatch&) = delete;
  SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

  // Writes data to path as WriteFileSafely would; done gets the result, at
  // once for a failure before the temporary file or a rewrite in place, else
  // when the file is renamed (by the time finish returns).
  void write(const std::filesystem::path& path, std::span<const std::uint8_t> data, ExistingFile existing, Done done);
  // Syncs and renames every pending file; each one's done is called, in the
  // order they were written.
  void finish();

 private:
  struct Pending;
  void release();

  FileOps& ops_;
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<steps::TempFileGuard> guard_;
  std::vector<Pending> pending_;
};

// What an output name leads to when its last step is a link of /proc that
// stands for an open descriptor: /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N and links to them.
struct OutputDescriptor {
  enum class Kind {
    kNone,     // an ordinary name
    kOurs,     // one of this process's descriptors: fd
    kForeign,  // any other link of /proc (another process's descriptor ...)
  };
  Kind kind = Kind::kNone;
  int fd = -1;
};
OutputDescriptor LookUpOutputDescriptor(const std::filesystem::path& path);

// The tools' words for an output they refuse: a name made from the input's
// that a file has already, and a link of /proc other than one of their own
// descriptors.
std::string DerivedNameExistsText(const std::string& name);
inline constexpr std::string_view kProcLinkText = "it is a link of /proc, not a file name";

// From now on a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process by SIGPIPE.
void IgnoreBrokenPipes();

// Writes all of data to an open descriptor; false with errno set.
bool WriteToDescriptor(int fd, std::span<const std::uint8_t> data);

}  // namespace tesserak::fileio
