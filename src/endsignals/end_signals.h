// The signals that ask the program to end (SIGTERM, SIGHUP, SIGINT), shared
// by everything that must hear of them: one handler for each, installed while
// anybody listens, over the handling the process had before.
//
// The rule, for every end signal that arrives:
//   1. The listeners are told in the handler, in their turns: every clean-up
//      (work that must be undone before the process may end, such as removing
//      temporary files) before every wake (a note that the program acts on
//      later, such as the window's request to end).
//   2. A listener that takes the signal acts on it itself: the handler then
//      returns. When it finds later that nobody ended the program, it hands
//      the signal on (HandOn) to the handling from before.
//   3. When nobody takes it, the signal goes back to the handling from before
//      and is raised again once the handler returns: the default action ends
//      the process; a handler of the program's runs and, when it returns, the
//      program goes on with that handler in place until the last listener
//      leaves.
//   4. A signal ignored when the first listener came (nohup) stays ignored,
//      and nobody is told of it.
// When the last listener leaves, the signals get the handling from before.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace tesserak::endsignals {

inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
inline constexpr std::size_t kEndSignalCount = std::size(kEndSignals);

enum class Turn { kCleanUp, kWake };

// Called inside the signal handler, so async-signal-safe work only. Returns
// whether it takes the signal (see rule 2).
using Listener = bool (*)(int signal);

// A listener, told of end signals for its lifetime. Its start and end hold the
// end signals back in the calling thread.
class Listening {
 public:
  Listening(Turn turn, Listener listener);
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  std::size_t slot_;
};

// The signal's handling from before, now, as if no listener were there; ours
// again afterwards. For a listener that took the signal (rule 2).
void HandOn(int signal);

// Holds the end signals back in the calling thread for its lifetime: one that
// comes meanwhile arrives when it ends.
class Held {
 public:
  Held();
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tesserak::endsignals
