// The end signals' one handler: who is told and in which order, and where a
// signal goes after them. Each case runs in a child process, whose signal
// handling it changes.
#include "endsignals/end_signals.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "tests/support/child_process.h"

namespace tesserak::endsignals {
namespace {

using testing::ExitCodeOf;
using testing::RunInChild;

// What the listeners and handlers heard, in order, as letters: c a clean-up,
// w a wake, p the program's own handler.
char gHeard[16];
volatile std::sig_atomic_t gHeardCount = 0;
int gTellParent = -1;  // a pipe to the parent, for a child that ends by the signal

void Hear(char who) {
  const int count = gHeardCount;
  if (count < static_cast<int>(sizeof gHeard)) {
    gHeard[count] = who;
    gHeardCount = count + 1;
  }
  if (gTellParent >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(gTellParent, &who, 1);
  }
}
std::string Heard() { return std::string(gHeard, static_cast<std::size_t>(gHeardCount)); }

bool CleanUp(int) { return Hear('c'), false; }
bool Wake(int) { return Hear('w'), true; }
void ProgramHandler(int) { Hear('p'); }

void (*HandlerOf(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(EndSignals, CleanUpsAreToldBeforeWakesAndATakenSignalGoesNoFurther) {
  for (const int signal : kEndSignals) {
    SCOPED_TRACE(signal);
    const int status = RunInChild([signal] {
      std::signal(signal, ProgramHandler);
      const Listening wake(Turn::kWake, Wake);  // the first to come, told last
      const Listening cleanUp(Turn::kCleanUp, CleanUp);
      if (HandlerOf(signal) == ProgramHandler) return 1;
      ::raise(signal);
      if (Heard() != "cw") return 2;
      // Nobody ended the program: the handler from before, then ours again.
      HandOn(signal);
      if (Heard() != "cwp") return 3;
      return HandlerOf(signal) == ProgramHandler ? 4 : 0;
    });
    EXPECT_EQ(ExitCodeOf(status), 0);
  }
}

TEST(EndSignals, UntakenSignalEndsTheProcessAfterTheCleanUps) {
  for (const int signal : kEndSignals) {
    SCOPED_TRACE(signal);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int status = RunInChild([signal, &pipe] {
      gTellParent = pipe[1];
      std::signal(signal, SIG_DFL);
      const Listening cleanUp(Turn::kCleanUp, CleanUp);
      ::raise(signal);
      return 1;
    });
    ::close(pipe[1]);
    char heard[8] = {};
    const ssize_t n = ::read(pipe[0], heard, sizeof heard);
    ::close(pipe[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(std::string(heard, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "c");
  }
}

TEST(EndSignals, UntakenSignalGoesToTheProgramsHandlerWhichKeepsItUntilAllLeave) {
  const int status = RunInChild([] {
    std::signal(SIGTERM, ProgramHandler);
    {
      const Listening cleanUp(Turn::kCleanUp, CleanUp);
      ::raise(SIGTERM);
      if (Heard() != "cp") return 1;
      if (HandlerOf(SIGTERM) != ProgramHandler) return 2;
      ::raise(SIGTERM);  // straight to the program's handler
      if (Heard() != "cpp") return 3;
      if (HandlerOf(SIGINT) == SIG_DFL) return 4;  // the others are still ours
    }
    // All gone: every signal as before.
    if (HandlerOf(SIGTERM) != ProgramHandler || HandlerOf(SIGINT) != SIG_DFL || HandlerOf(SIGHUP) != SIG_DFL) return 5;
    // A new listener takes the signal over again.
    const Listening again(Turn::kCleanUp, CleanUp);
    ::raise(SIGTERM);
    return Heard() == "cppcp" ? 0 : 6;
  });
  EXPECT_EQ(ExitCodeOf(status), 0);
}

TEST(EndSignals, AnIgnoredSignalStaysIgnoredAndNobodyHearsOfIt) {
  const int status = RunInChild([] {
    std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    {
      const Listening cleanUp(Turn::kCleanUp, CleanUp);
      const Listening wake(Turn::kWake, Wake);
      if (HandlerOf(SIGHUP) != SIG_IGN) return 1;
      if (HandlerOf(SIGTERM) == SIG_DFL) return 2;
      ::raise(SIGHUP);
      if (!Heard().empty()) return 3;
      HandOn(SIGHUP);  // nothing to hand on
    }
    return HandlerOf(SIGHUP) == SIG_IGN && HandlerOf(SIGTERM) == SIG_DFL ? 0 : 4;
  });
  EXPECT_EQ(ExitCodeOf(status), 0);
}

TEST(EndSignals, ASignalHeldBackArrivesWhenLetGoAndALeftListenerHearsNothing) {
  const int status = RunInChild([] {
    const Listening wake(Turn::kWake, Wake);
    {
      const Listening cleanUp(Turn::kCleanUp, CleanUp);
      const Held held;
      ::raise(SIGINT);
      if (!Heard().empty()) return 1;
    }  // let go first, so the clean-up still hears it
    if (Heard() != "cw") return 2;
    ::raise(SIGINT);
    return Heard() == "cww" ? 0 : 3;
  });
  EXPECT_EQ(ExitCodeOf(status), 0);
}

}  // namespace
}  // namespace tesserak::endsignals
