// Running part of a test in a forked child: as an ordinary user (tests often
// run as root, who may write any file), or where it may die of a signal.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace tesserak::testing {

inline constexpr unsigned kNobody = 65534;

// Runs body in a child process and returns its wait status; -1 if no child
// could be made. The child ends with body's result and runs no destructors.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The same as an ordinary user: when the test runs as root, the child first
// becomes nobody (uid and gid 65534, no other groups); it ends with 125 if
// that fails.
inline int RunAsOrdinaryUser(const std::function<int()>& body) {
  return RunInChild([&] {
    if (::geteuid() == 0) {
      const gid_t nobody = kNobody;
      if (::setgroups(1, &nobody) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 125;
    }
    return body();
  });
}

// The exit code of a child that ended normally, else -1.
inline int ExitCodeOf(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace tesserak::testing
