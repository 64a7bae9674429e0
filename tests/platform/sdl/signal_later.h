// A child process that sends this process a signal 100 ms from now; wait for
// it with waitpid.
#pragma once

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace tesserak::testing {

inline pid_t SignalThisProcessSoon(int signal) {
  const pid_t child = ::fork();
  if (child == 0) {
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
    ::kill(::getppid(), signal);
    ::_exit(0);
  }
  return child;
}

}  // namespace tesserak::testing
