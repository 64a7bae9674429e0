// Waiting for input on the display connection and the wake pipe, pumping
// SDL's events into the emulated PC, and the requests to end.
#include <SDL.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_input_map.h"
#include "platform/sdl/x11_display.h"

namespace tesserak::platform {
namespace {

// Without the display connection, the last part of a wait is an absolute sleep.
constexpr Nanos kSleepMargin = 2 * kMillisecond;
// Pointer motion left for the next frame is taken in this long before the
// frame is due, so that the program has answered it when the present comes.
constexpr Nanos kMotionLead = kMillisecond / 2;
// Longest wait without the display connection to wait on, where nothing wakes
// a wait for a signal.
constexpr int kSignalCheckMs = 50;

// The end signal that came, the pipe that wakes the wait for it, and the open
// window that reports it. One window at a time.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gWakeFd = -1;
SdlBackend* gWatching = nullptr;

// Only notes the signal and wakes the wait: the program acts on it when it
// next pumps events, and the signal is handed on if it does not end.
bool NoteEndSignal(int signal) {
  gEndSignal = signal;
  const int fd = gWakeFd;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  return true;
}

void DrainWakePipe(int fd) {
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void SdlBackend::watchEndRequests() {
  if (gWatching) return;
  gWatching = this;
  if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  gWakeFd = wakePipe_[1];
  gEndSignal = 0;
  listening_.emplace(endsignals::Turn::kWake, NoteEndSignal);
  display_ = x11::ConnectionOf(window_);
  if (display_.fd >= 0) {
    x11::WatchConnection(&SdlBackend::OnDisplayLost);
    watchConnection();
  }
}

void SdlBackend::watchConnection() {
  // The connection is watched for new data (edge-triggered): data already
  // looked at and left for later does not end the next wait again.
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event connection{};
  connection.events = EPOLLIN | EPOLLET;
  connection.data.fd = display_.fd;
  epoll_event pipe{};
  pipe.events = EPOLLIN;
  pipe.data.fd = wakePipe_[0];
  if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, display_.fd, &connection) != 0 ||
      (wakePipe_[0] >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakePipe_[0], &pipe) != 0)) {
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
  }
}

void SdlBackend::unwatchEndRequests() {
  if (gWatching != this) return;
  listening_.reset();
  x11::UnwatchConnection();
  gWakeFd = -1;
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (epoll_ >= 0) ::close(epoll_);
  epoll_ = -1;
  display_ = {};
  gWatching = nullptr;
}

void SdlBackend::OnDisplayLost() {
  if (gWatching) gWatching->reportTerminate({TerminateRequest::Cause::kDisplayLost, 0});
}

void SdlBackend::reportSignal() {
  const int signal = gEndSignal;
  if (signal == 0 || gWatching != this) return;
  gEndSignal = 0;
  DrainWakePipe(wakePipe_[0]);
  reportTerminate({TerminateRequest::Cause::kSignal, signal});
  // Nobody ended the program: hand the signal on to what was there before us.
  endsignals::HandOn(signal);
}

Nanos SdlBackend::now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool SdlBackend::pumpEvents(InputSink& sink) {
  if (!window_) return false;
  reportSignal();
  bool delivered = false;
  bool exposed = false;
  SDL_Event e;
  const bool wasInWindow = pointerInWindow_;
  auto reportMouse = [&](int wx, int wy) {
    MouseState s;
    s.buttons = buttons_;
    WindowToScreen(painter_.layout(), wx, wy, s.x, s.y);
    sink.mouse.report(s);
    reportedX_ = s.x;
    reportedY_ = s.y;
    delivered = true;
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        sink.keys.push(key::kEsc);
        delivered = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            sink.keys.push(key::kEsc);
            delivered = true;
            break;
          // At once: positions later in this pump are in the new layout.
          case SDL_WINDOWEVENT_SIZE_CHANGED: relayout(); break;
          case SDL_WINDOWEVENT_EXPOSED: exposed = true; break;
          case SDL_WINDOWEVENT_ENTER: pointerInWindow_ = true; break;
          case SDL_WINDOWEVENT_LEAVE: pointerInWindow_ = false; break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
        delivered = handleKeyDown(sink, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0) || delivered;
        break;
      case SDL_TEXTINPUT:
        for (char c : MapTextInput(e.text.text)) {
          sink.keys.push(static_cast<std::uint8_t>(c));
          delivered = true;
        }
        break;
      case SDL_MOUSEMOTION:
        // SDL's own button state, so that a release it synthesised (the window
        // lost the pointer or the focus) is not missed.
        buttons_ = MouseButtonsHeld(e.motion.state);
        reportMouse(e.motion.x, e.motion.y);
        // A drag that holds the pointer keeps reporting it outside the window.
        pointerInWindow_ = insideWindow(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::uint16_t bit = MouseButtonBit(e.button.button);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          buttons_ = static_cast<std::uint16_t>(buttons_ | bit);
        } else {
          buttons_ = static_cast<std::uint16_t>(buttons_ & ~bit);
        }
        reportMouse(e.button.x, e.button.y);
        break;
      }
      default: break;
    }
  }
  if (needsFullRedraw_) {
    redrawAll();
  } else {
    // The drawn pointer goes with the real one: gone while it is outside the
    // window, back where it enters. The program's pointer is not changed.
    if (pointerInWindow_ != wasInWindow) redrawPointer(shown_.pointerVisible && pointerInWindow_, reportedX_, reportedY_);
    if (exposed && surface_) SDL_UpdateWindowSurface(window_);
  }
  return delivered;
}

bool SdlBackend::handleKeyDown(InputSink& sink, std::int32_t key, std::uint16_t mod, bool repeat) {
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
    if (!repeat) toggleFullScreen();
    return false;
  }
  const KeyPress k = MapKeyDown(key, mod);
  switch (k.kind) {
    case KeyPress::Kind::kNone: return false;
    case KeyPress::Kind::kCode: sink.keys.push(k.code); return true;
    case KeyPress::Kind::kExtended: sink.keys.pushExtended(k.code); return true;
  }
  return false;
}

// --- Waiting for input ---

bool SdlBackend::waitForInput(std::optional<Nanos> deadline) {
  if (gEndSignal) return true;
  if (epoll_ >= 0) return waitOnConnection(deadline);  // which looks at the queues first
  return inputQueued() || waitWithSdl(deadline);
}

bool SdlBackend::inputQueued() const {
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || x11::EventsQueued(display_);
}

namespace {

// epoll_wait to the nanosecond where the kernel has epoll_pwait2; a timeout
// below zero waits without one.
int WaitForEvents(int epoll, epoll_event* events, int count, Nanos timeout) {
  static bool precise = true;
  if (precise) {
    timespec ts{static_cast<time_t>(timeout / 1'000'000'000), static_cast<long>(timeout % 1'000'000'000)};
    const int n = ::epoll_pwait2(epoll, events, count, timeout < 0 ? nullptr : &ts, nullptr);
    if (n >= 0 || errno != ENOSYS) return n;
    precise = false;
  }
  const int ms = timeout < 0 ? -1 : static_cast<int>((timeout + kMillisecond - 1) / kMillisecond);
  return ::epoll_wait(epoll, events, count, ms);
}

}  // namespace

bool SdlBackend::waitOnConnection(std::optional<Nanos> deadline) {
  // Pointer motion alone shows first in the next frame: it is left unread
  // until just before then and taken in with what follows in one pump,
  // unless other input comes first. Anything else ends the wait at once.
  std::optional<Nanos> motionDue;
  for (;;) {
    // A round trip of ours (a present) may have read what woke us.
    if (inputQueued()) return true;
    std::optional<Nanos> until = deadline;
    if (motionDue && (!until || *motionDue < *until)) until = motionDue;
    const Nanos t = now();
    if (until && t >= *until) return motionDue.has_value();
    epoll_event events[2];
    const int n = WaitForEvents(epoll_, events, 2, until ? *until - t : -1);
    // A signal of ours ends the wait; another one starts it again.
    if (n < 0) {
      if (gEndSignal || errno != EINTR) return true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd != display_.fd) {
        DrainWakePipe(wakePipe_[0]);
        return true;  // a signal
      }
      if (events[i].events & (EPOLLERR | EPOLLHUP)) return true;  // the display closing
      switch (x11::PeekUnread(display_)) {
        case x11::Unread::kOther: return true;
        case x11::Unread::kMotionOnly:
          if (!motionDue) motionDue = lastPresentAt_ + refreshInterval() - kMotionLead;
          break;
        case x11::Unread::kNothing: break;
      }
    }
  }
}

bool SdlBackend::waitWithSdl(std::optional<Nanos> deadline) {
  // SDL's own wait goes on through a signal, so it is kept short; the last
  // part of a wait sleeps to the absolute deadline.
  for (;;) {
    if (gEndSignal) return true;
    int ms = kSignalCheckMs;
    if (deadline) {
      const Nanos left = *deadline - now();
      if (left <= kSleepMargin) break;
      ms = std::min(ms, static_cast<int>((left - kSleepMargin / 2) / kMillisecond));
    }
    const int woken = SDL_WaitEventTimeout(nullptr, ms);
    // The wait leaves SDL's end-of-poll marker queued; the next poll would
    // stop at it without reading the display, so input that came meanwhile
    // would reach the program only a poll later.
    SDL_FlushEvent(SDL_POLLSENTINEL);
    if (woken == 1) return true;
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(*deadline / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(*deadline % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (gEndSignal) return true;
  }
  return false;
}

}  // namespace tesserak::platform
