// The page's side of unsaved work: while the icon has changes that leaving
// would ask about, a copy of it is kept where the next visit finds it, and
// the page warns before it is closed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tesserak::webapp {

// Where the copy is kept (the page keeps it in IndexedDB).
class RecoveryStore {
 public:
  virtual ~RecoveryStore() = default;
  virtual void keep(std::span<const std::uint8_t> iconFile) = 0;
  virtual void discard() = 0;
  // Whether the page asks before it is closed.
  virtual void warnOnLeaving(bool warn) = 0;
};

class UnsavedWork {
 public:
  explicit UnsavedWork(RecoveryStore& store) : store_(store) {}

  // After a command: the icon, and whether it has unsaved changes. A copy is
  // written only when the icon differs from the one kept.
  void update(bool unsaved, const std::vector<std::uint8_t>& iconFile);
  // The editor ended normally, after the save question: the user has decided.
  void ended();

 private:
  RecoveryStore& store_;
  bool kept_ = false;
  std::vector<std::uint8_t> keptIcon_;
};

// The store of the page (web_main.cpp's page calls).
RecoveryStore& PageRecoveryStore();

}  // namespace tesserak::webapp
