// What editor_bench's measurements share: the clock, the SDL backend with
// timestamps, input sent through XTest, and the spread of a sample.
#pragma once

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_backend.h"

// After our headers: Xlib's macros (KeyPress, None, ...) would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tesserak::bench {

using platform::Nanos;

inline Nanos Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline void SleepUntil(Nanos t) {
  timespec ts{static_cast<time_t>(t / 1'000'000'000), static_cast<long>(t % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

inline double Ms(Nanos n) { return static_cast<double>(n) / 1e6; }

// The SDL backend with timestamps: every mouse state as it is handed to the
// mouse driver, and every present as it returns (the picture is then in the
// X server: SDL syncs after sending it).
class ProbeBackend : public platform::SdlBackend {
 public:
  struct Delivery {
    Nanos at;
    platform::MouseState state;
  };

  bool open(std::string& error) override {
    openStart = Monotonic();
    if (!SdlBackend::open(error)) return false;
    openEnd = Monotonic();
    int x = 0, y = 0;
    SDL_GetWindowPosition(window(), &x, &y);
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    const platform::Layout layout = platform::LayoutFor(w, h);
    windowX.store(x + layout.offsetX);
    windowY.store(y + layout.offsetY);
    scale.store(layout.scale);
    return true;
  }

  bool pumpEvents(platform::InputSink& sink) override {
    // The backend reports into a driver of our own; each state it keeps is
    // passed on to the program's driver and noted with the time.
    platform::MouseDriver seen;
    platform::InputSink mine{sink.keys, seen};
    const bool delivered = SdlBackend::pumpEvents(mine);
    const Nanos t = Monotonic();
    while (seen.statesWaiting()) {
      const platform::MouseState s = seen.query();
      sink.mouse.report(s);
      deliveries.push_back({t, s});
    }
    return delivered;
  }

  void present(const platform::Frame& frame) override {
    const Nanos start = Monotonic();
    SdlBackend::present(frame);
    const Nanos end = Monotonic();
    presentCpu += end - start;
    ++presents;
    if (presentSpans.size() < 4) presentSpans.push_back({start, end});
    if (frame.pointerVisible) pointerShown.store(true);
    if (onPresent) onPresent(frame, end);
  }

  Nanos openStart = 0, openEnd = 0;
  std::vector<Delivery> deliveries;
  std::function<void(const platform::Frame&, Nanos)> onPresent;
  std::atomic<int> windowX{-1}, windowY{-1}, scale{0};
  std::atomic<bool> pointerShown{false};
  std::vector<std::pair<Nanos, Nanos>> presentSpans;  // the first presents: start, end
  Nanos presentCpu = 0;
  long presents = 0;
};

// Input sent through XTest from a connection of its own, in the editor's
// screen coordinates, once the program's main loop shows the pointer.
class XTestInput {
 public:
  explicit XTestInput(ProbeBackend& backend) : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    // Until the main loop shows the pointer, then a little more.
    const Nanos giveUp = Monotonic() + 20'000'000'000;
    while (!backend.pointerShown.load() && Monotonic() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ox_ = backend.windowX.load();
    oy_ = backend.windowY.load();
    s_ = backend.scale.load();
  }
  ~XTestInput() {
    if (d_) XCloseDisplay(d_);
  }
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool ok() const { return d_ != nullptr; }
  void move(int x, int y) {
    XTestFakeMotionEvent(d_, -1, ox_ + x * s_ + s_ / 2, oy_ + y * s_ + s_ / 2, 0);
    XSync(d_, False);
  }
  void button(bool down) {
    XTestFakeButtonEvent(d_, 1, down, 0);
    XFlush(d_);
  }
  void click() {
    XTestFakeButtonEvent(d_, 1, True, 0);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
  }
  void key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 0);
    XFlush(d_);
  }
  // Leave without saving: Esc, then No to the save question if one comes.
  void leave() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    key(XK_Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key(XK_n);
  }

 private:
  Display* d_;
  int ox_ = 0, oy_ = 0, s_ = 1;
};

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double rank = p / 100.0 * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(rank));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (rank - static_cast<double>(lo));
}

inline void PrintSpread(const char* name, const std::vector<double>& v) {
  std::printf("%s_p50 %.2f ms\n", name, Percentile(v, 50));
  std::printf("%s_p99 %.2f ms\n", name, Percentile(v, 99));
  std::printf("%s_max %.2f ms\n", name, v.empty() ? NAN : *std::max_element(v.begin(), v.end()));
}

// The isolated clicks (clicks.cpp).
int Clicks(int clicks, const std::string& workload);

}  // namespace tesserak::bench
