// Recovery copies as files in the state folder ($XDG_STATE_HOME/tesserak, by
// default ~/.local/state/tesserak). Each running editor keeps its copy under
// a name of its own and holds a lock (flock) on it, which the kernel lets go
// however the process ends; a later start takes every copy whose lock is free.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "editor/copy_policy.h"
#include "fileio/safe_writer.h"

namespace tesserak::editor {

// $XDG_STATE_HOME/tesserak when that is an absolute path, else
// ~/.local/state/tesserak; none without a home folder.
std::optional<std::filesystem::path> DefaultCopyFolder();

// Makes the folder and its missing parents (mode 700) and makes sure it is a
// folder of the user's own with mode 700. Empty, or why it cannot hold copies.
std::string PrepareCopyFolder(const std::filesystem::path& folder);

class CopyLockingOps;

// This editor's copy, "icon-PID-XXXXXX.TES" in the folder, written through
// the safe writer and synced, its folder too. Whichever file holds the name
// is locked: a new one is locked as it is made, before it takes the name,
// and the old one's lock goes after.
class FolderCopyStore final : public CopyStore {
 public:
  explicit FolderCopyStore(std::filesystem::path folder, fileio::FileOps& ops = fileio::SystemFileOps());
  // The lock goes; a copy left stays for a later start.
  ~FolderCopyStore() override;
  FolderCopyStore(const FolderCopyStore&) = delete;
  FolderCopyStore& operator=(const FolderCopyStore&) = delete;

  void keep(IconFileBytes iconFile) override;
  void remove() override;
  std::string takeProblem() override;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_, path_;
  std::unique_ptr<CopyLockingOps> ops_;
  std::string problem_;
};

// The copies in a folder: at start-up the folder is made (PrepareCopyFolder)
// and its copies left are taken (RecoverLeftCopies); this editor's store is a
// FolderCopyStore there, written on a thread of its own (BackgroundStore)
// unless inBackground is false (tests that look at the copy at a virtual time
// have it written at once).
class FolderCopies final : public CopyPlace {
 public:
  explicit FolderCopies(std::filesystem::path folder, bool inBackground = true)
      : folder_(std::move(folder)), inBackground_(inBackground) {}
  Started start(std::ostream& console, fileio::FileOps& ops) override;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool inBackground_;
};

// Takes the copies of the folder that no running editor holds: each is
// written to a new recovered file (recovered_file.h) named by the time the
// copy was written and named on the console, and removed once that file is
// synced; one that cannot be written out stays. A copy that does not parse is
// set aside as NAME.damaged, never removed; a temporary file of a write that
// was cut short is removed. Returns the files written, oldest copy first.
// beforeLock runs between opening a file and locking it (for tests).
std::vector<std::filesystem::path> RecoverLeftCopies(
    const std::filesystem::path& folder, std::ostream& console, fileio::FileOps& ops,
    const std::function<void(const std::filesystem::path&)>& beforeLock = {});

}  // namespace tesserak::editor
