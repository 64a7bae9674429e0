/*
 * Keeps a fixed table of listener functions and puts one handler over the process's earlier
 * handling while the table has an entry. The handler walks the table without the mutex, which it
 * could not wait for if the thread it interrupted held it. A signal that no listener takes gets
 * its saved handling back and is raised again. HandOn makes the same swap for a listener that took
 * one, then puts the handler back.
 */
#include "endsignals/end_signals.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace tesserak::endsignals {
namespace {

// Listeners' places, the clean-ups' first: the handler tells them in this order.
constexpr std::size_t kPlacesPerTurn = 4;
constexpr std::size_t kTurns = 2;
// An atomic built on a lock could hang the handler when it interrupts the thread holding that
// lock.
static_assert(std::atomic<Listener>::is_always_lock_free, "read inside a signal handler");
std::atomic<Listener> gListeners[kTurns * kPlacesPerTurn] = {};

// Changed only with the registry locked and the end signals held; read by the
// handler. gOurs[i]: our handler is in place for kEndSignals[i], over
// gPrevious[i].
std::mutex gRegistry;
std::size_t gListenerCount = 0;
struct sigaction gPrevious[kEndSignalCount];
volatile std::sig_atomic_t gOurs[kEndSignalCount] = {};

sigset_t EndSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : kEndSignals) ::sigaddset(&set, signal);
  return set;
}

int IndexOf(int signal) {
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    if (kEndSignals[i] == signal) return static_cast<int>(i);
  }
  return -1;
}

void OnEndSignal(int signal) {
  // The interrupted code may be between a failed call and its look at errno.
  const int savedErrno = errno;
  bool taken = false;
  for (const auto& place : gListeners) {
    const Listener listener = place.load();
    // The listener is called whatever taken says, so one that takes the signal does not hide it
    // from the rest.
    if (listener && listener(signal)) taken = true;
  }
  const int i = IndexOf(signal);
  if (!taken && i >= 0) {
    // Blocked until this handler returns, and then the earlier handling's.
    gOurs[i] = 0;
    ::sigaction(signal, &gPrevious[i], nullptr);
    ::raise(signal);
  }
  errno = savedErrno;
}

bool Ignored(const struct sigaction& action) {
  // With SA_SIGINFO set, the action's function is in sa_sigaction, so sa_handler is not the member
  // to compare.
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void Install() {
  struct sigaction ours {};
  ours.sa_handler = OnEndSignal;
  // Blocks all the end signals while the handler runs, so a second one cannot nest inside it on
  // this thread.
  ours.sa_mask = EndSignalSet();
  ours.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    struct sigaction current {};
    gOurs[i] = ::sigaction(kEndSignals[i], nullptr, &current) == 0 && !Ignored(current) &&
               ::sigaction(kEndSignals[i], &ours, &gPrevious[i]) == 0;
  }
}

void Uninstall() {
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    // Signals left ignored, or already given back by the handler, have 0 here and are not touched.
    if (gOurs[i]) ::sigaction(kEndSignals[i], &gPrevious[i], nullptr);
    gOurs[i] = 0;
  }
}

}  // namespace

Listening::Listening(Turn turn, Listener listener) {
  // Held comes before the lock and so ends after it: a signal kept waiting is delivered once the
  // mutex is free.
  const Held held;
  const std::lock_guard lock(gRegistry);
  // Clean-ups search places 0 to 3, wakes 4 to 7.
  const std::size_t first = turn == Turn::kCleanUp ? 0 : kPlacesPerTurn;
  slot_ = first;
  while (slot_ < first + kPlacesPerTurn && gListeners[slot_].load() != nullptr) ++slot_;
  if (slot_ == first + kPlacesPerTurn) throw std::length_error("too many listeners to end signals");
  // Stored before Install, so the first signal the handler gets already finds its listener.
  gListeners[slot_].store(listener);
  if (gListenerCount++ == 0) Install();
}

Listening::~Listening() {
  const Held held;
  const std::lock_guard lock(gRegistry);
  gListeners[slot_].store(nullptr);
  if (--gListenerCount == 0) Uninstall();
}

// The caller listens, so nothing installs or removes our handlers meanwhile.
void HandOn(int signal) {
  const int i = IndexOf(signal);
  if (i < 0 || !gOurs[i]) return;
  struct sigaction ours {};
  ::sigaction(signal, &gPrevious[i], &ours);
  ::raise(signal);
  ::sigaction(signal, &ours, nullptr);
}

Held::Held() {
  const sigset_t set = EndSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

// Restores the saved mask instead of unblocking, so a Held inside another leaves the signals
// blocked until the outer one ends.
Held::~Held() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tesserak::endsignals
