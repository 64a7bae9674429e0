// The recovery copy: while the icon has unsaved work, a copy of it is kept
// where a later start finds it, should this editor not end normally. This is
// when the copy is written and removed; where it is kept is a store's part (a
// file here; another store may serve elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // Writes the copy if it is due at now; returns when it is next due, if at all.
  std::optional<platform::Nanos> tick(platform::Nanos now);
  // Writes the copy at now if a change is not in it yet, whenever the last
  // one was, and returns once it is kept.
  void catchUp(platform::Nanos now);

 private:
  std::optional<platform::Nanos> due() const;
  void write(platform::Nanos now);

  CopyStore& store_;
  std::function<IconFileBytes()> iconFile_;
  std::optional<platform::Nanos> changedSince_;  // the first change not in the copy
  std::optional<platform::Nanos> lastWrite_;
  std::optional<IconFileBytes> kept_;            // what the copy holds
};

}  // namespace tesserak::editor
