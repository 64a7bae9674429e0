// A store whose copies are written on a thread of its own, so that a write
// (a file synced to the disk can take milliseconds, on a busy disk far more)
// never holds up the program's answer to input.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "editor/copy_policy.h"

namespace tesserak::editor {

class BackgroundStore final : public CopyStore {
 public:
  explicit BackgroundStore(std::unique_ptr<CopyStore> inner);
  // Finishes the copy asked for, if any, and ends the thread.
  ~BackgroundStore() override;
  BackgroundStore(const BackgroundStore&) = delete;
  BackgroundStore& operator=(const BackgroundStore&) = delete;

  // Hands the icon file to the thread and returns; of copies asked for
  // faster than they are written, the newest is kept.
  void keep(IconFileBytes iconFile) override;
  // Drops a copy not yet begun, waits for one being written, then removes
  // the copy on the calling thread.
  void remove() override;
  void finish() override;
  std::string takeProblem() override;

 private:
  void run();
  void startThread();

  std::unique_ptr<CopyStore> inner_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a copy asked for, or the end
  std::condition_variable idle_;  // a copy done
  std::optional<IconFileBytes> waiting_;
  bool writing_ = false;
  bool ending_ = false;
  std::string problem_;
  std::atomic<bool> hasProblem_{false};
  std::thread thread_;  // from the first copy on
};

}  // namespace tesserak::editor
