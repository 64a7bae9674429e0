// The recovery copy: while the icon has unsaved work, a copy of it is kept
// where a later start finds it, should this editor not end normally. This is
// when the copy is written and removed; where it is kept is a store's part (a
// file in the state folder on the desktop, copy_folder.h; the page's database
// in the browser).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileio/safe_writer.h"
#include "platform/backend.h"

namespace tesserak::editor {

using IconFileBytes = std::vector<std::uint8_t>;

class CopyStore {
 public:
  virtual ~CopyStore() = default;
  // Replaces the copy with this icon file, whole or not at all.
  virtual void keep(IconFileBytes iconFile) = 0;
  // Removes the copy. Once this returns, no copy is left and none asked for
  // earlier comes back.
  virtual void remove() = 0;
  // Returns once every copy asked for is kept (or has failed).
  virtual void finish() {}
  // What went wrong since the last call, as a line for the console; empty
  // when nothing did.
  virtual std::string takeProblem() { return {}; }
};

// Where the copies are kept. At start-up the copies that editors which did
// not end normally left there are taken, and this editor's store is made.
class CopyPlace {
 public:
  struct Started {
    // The recovered files the copies left became, oldest copy first.
    std::vector<std::filesystem::path> recovered;
    // This editor's store; none when no copy can be kept (said on the console).
    std::unique_ptr<CopyStore> store;
  };
  virtual ~CopyPlace() = default;
  virtual Started start(std::ostream& console, fileio::FileOps& ops) = 0;
};

class RecoveryCopy {
 public:
  // A change is in the copy this long after it, at the latest,
  static constexpr platform::Nanos kSettle = 1000 * platform::kMillisecond;
  // and copies are at least this far apart. So the copy is never more than
  // about a second behind the icon, plus the time one write takes.
  static constexpr platform::Nanos kInterval = 1000 * platform::kMillisecond;

  // iconFile gives the icon's file bytes, when the copy is written.
  RecoveryCopy(CopyStore& store, std::function<IconFileBytes()> iconFile);

  // The icon, or whether it holds unsaved work, may have changed at now.
  // Without unsaved work the copy is removed at once.
  void changed(platform::Nanos now, bool unsavedWork);
  // Writes the copy if it is due at now. Returns when tick is next due, if at
  // all: for the next copy, or to look (a second after a copy was asked for)
  // whether the store reported a problem with it.
  std::optional<platform::Nanos> tick(platform::Nanos now);
  // The store reported a problem at now: the copy last asked for may not be
  // there, so it is written again when the next one is due.
  void failed(platform::Nanos now);
  // Writes the copy at now, whatever it holds and whenever the last one was,
  // and returns once it is kept (or has failed).
  void writeNow(platform::Nanos now);

 private:
  std::optional<platform::Nanos> due() const;
  void write(platform::Nanos now, bool evenIfKept);

  CopyStore& store_;
  std::function<IconFileBytes()> iconFile_;
  std::optional<platform::Nanos> changedSince_;  // the first change not in the copy
  std::optional<platform::Nanos> lastWrite_;
  std::optional<platform::Nanos> lookAt_;        // when to look for a problem with the last copy
  std::optional<IconFileBytes> kept_;            // what the copy holds, as far as is known
  bool stored_ = false;                          // a copy may be in the store
};

}  // namespace tesserak::editor
