/*
 * Moves the writing of copies to one worker thread. keep leaves the newest file in waiting_, and
 * run takes it out and writes it with the lock released. mutex_ guards waiting_, writing_, ending_
 * and problem_. run uses inner_ while writing_ is set, and remove uses it under the lock once
 * writing_ is clear, so their calls do not overlap.
 */
#include "editor/background_store.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace tesserak::editor {

BackgroundStore::BackgroundStore(std::unique_ptr<CopyStore> inner) : inner_(std::move(inner)) {}

BackgroundStore::~BackgroundStore() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundStore::keep(IconFileBytes iconFile) {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = std::move(iconFile);
    if (!thread_.joinable()) startThread();
  }
  wake_.notify_all();
}

void BackgroundStore::startThread() {
  // Signals go to the program's own thread, whose waits they must end; the
  // thread starts with every one blocked.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  thread_ = std::thread([this] { run(); });
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void BackgroundStore::remove() {
  std::unique_lock lock(mutex_);
  waiting_.reset();
  idle_.wait(lock, [&] { return !writing_; });
  // Still holding the lock: no copy begins until this one is gone.
  inner_->remove();
  if (std::string problem = inner_->takeProblem(); !problem.empty()) {
    problem_ = std::move(problem);
    hasProblem_ = true;
  }
}

void BackgroundStore::finish() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !writing_ && !waiting_; });
}

std::string BackgroundStore::takeProblem() {
  // Lets frequent callers skip the mutex when there is nothing to report; the text itself is read
  // under the lock.
  if (!hasProblem_.load(std::memory_order_relaxed)) return {};
  const std::lock_guard lock(mutex_);
  hasProblem_ = false;
  return std::exchange(problem_, {});
}

void BackgroundStore::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || waiting_; });
    // Tests waiting_ rather than ending_, so that a copy still waiting at the end is written
    // before the thread leaves.
    if (!waiting_) return;
    IconFileBytes iconFile = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    // Released for the slow write, so that keep can put a newer file in waiting_ meanwhile.
    lock.unlock();
    inner_->keep(std::move(iconFile));
    std::string problem = inner_->takeProblem();
    lock.lock();
    if (!problem.empty()) {
      problem_ = std::move(problem);
      hasProblem_ = true;
    }
    writing_ = false;
    idle_.notify_all();
  }
}

}  // namespace tesserak::editor
