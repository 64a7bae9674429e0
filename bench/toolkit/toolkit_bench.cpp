// toolkit_bench: timings of the SDL backend in a real window.
//   toolkit_bench fade      the exit fade's 1,024 calls of delay(1): wall time
//   toolkit_bench present [ROUNDS] [fullscreen]
//                           CPU time and memory of presents at the window's
//                           scale, or full screen (sharp scaled where no whole
//                           scale fills the display)
// Prints "name value unit" lines.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "toolkit/mouse.h"
#include "toolkit/primitives.h"

namespace {

using namespace tesserak;

double Seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in KiB.
long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  }
  return -1;
}

void DrawSomething(platform::Platform& p) {
  toolkit::DrawBackdrop(p, 1, 8, 1);
  toolkit::ShadowPanel(p, 100, 100, 300, 200, 7, 2);
  toolkit::DrawButton(p, "OK", 200, 250, 1, 1);
}

int Fade(platform::Platform& p) {
  DrawSomething(p);
  toolkit::ShowMouse(p);
  p.flush();
  int delays = 0;
  const double start = Seconds(CLOCK_MONOTONIC);
  for (int intensity = 31; intensity >= 0; --intensity) {
    for (int i = 0; i <= 64; ++i) {
      p.portOut(platform::kDacWriteIndexPort, static_cast<std::uint8_t>(i));
      for (int c = 0; c < 3; ++c) p.portOut(platform::kDacDataPort, static_cast<std::uint8_t>(intensity));
      if (i % 2 == 1) {
        p.delay(1);
        ++delays;
      }
    }
  }
  const double wall = Seconds(CLOCK_MONOTONIC) - start;
  std::printf("fade_delays %d calls\n", delays);
  std::printf("fade_wall %.4f s\n", wall);
  return 0;
}

int Present(platform::Platform& p, int rounds) {
  const long rssOpen = StatusKib("VmRSS");
  DrawSomething(p);
  toolkit::ShowMouse(p);
  p.flush();
  // A full present: a colour register changes, so every pixel is converted.
  double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < rounds; ++i) {
    p.portOut(platform::kDacWriteIndexPort, 0);
    for (int c = 0; c < 3; ++c) p.portOut(platform::kDacDataPort, static_cast<std::uint8_t>(i & 1));
    p.flush();
  }
  const double full = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / rounds;
  // A small present: one 40 x 40 bar and the pointer.
  cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < rounds; ++i) {
    p.setFillPattern({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, i & 15);
    p.bar(300, 200, 339, 239);
    p.flush();
  }
  const double small = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / rounds;
  int w = 0, h = 0;
  auto& sdl = static_cast<platform::SdlBackend&>(p.backend());
  SDL_GetWindowSize(sdl.window(), &w, &h);
  const platform::Layout& l = sdl.layout();
  std::printf("window %dx%d px\n", w, h);
  std::printf("picture %dx%d_%s%dx\n", l.width, l.height, l.sharp ? "sharp_from_" : "whole_", l.scale);
  std::printf("present_full_cpu %.3f ms\n", full * 1e3);
  std::printf("present_small_cpu %.3f ms\n", small * 1e3);
  std::printf("rss_after_open %.1f MiB\n", static_cast<double>(rssOpen) / 1024.0);
  std::printf("rss_after_presents %.1f MiB\n", static_cast<double>(StatusKib("VmRSS")) / 1024.0);
  std::printf("rss_peak %.1f MiB\n", static_cast<double>(StatusKib("VmHWM")) / 1024.0);
  return 0;
}

}  // namespace

// Full screen, as Alt+Enter makes it, once the backend has laid the picture out anew.
bool EnterFullScreen(platform::Platform& p) {
  auto& sdl = static_cast<platform::SdlBackend&>(p.backend());
  sdl.toggleFullScreen();
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl.window())), &bounds) != 0) return false;
  const double end = Seconds(CLOCK_MONOTONIC) + 5;
  while (Seconds(CLOCK_MONOTONIC) < end) {
    p.keyWaiting();  // pumps events, which lays the picture out for the new size
    const platform::Layout& l = sdl.layout();
    if (l.offsetX * 2 + l.width >= bounds.w - 1 && l.offsetY * 2 + l.height >= bounds.h - 1) return true;
    p.delay(5);
  }
  return false;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool fullScreen = argc > 3 && std::string(argv[3]) == "fullscreen";
  if ((mode != "fade" && mode != "present") || (argc > 3 && !fullScreen)) {
    std::cerr << "usage: toolkit_bench fade|present [rounds [fullscreen]]\n";
    return 2;
  }
  const long rssStart = StatusKib("VmRSS");
  platform::Platform p(std::make_unique<platform::SdlBackend>());
  if (!toolkit::StartGraphics(p, std::cerr, std::cin)) return 1;
  std::printf("rss_before_open %.1f MiB\n", static_cast<double>(rssStart) / 1024.0);
  if (fullScreen && !EnterFullScreen(p)) {
    std::cerr << "toolkit_bench: the window did not go full screen\n";
    return 1;
  }
  const int rc = mode == "fade" ? Fade(p) : Present(p, argc > 2 ? std::stoi(argv[2]) : 200);
  p.leaveGraphicsMode();
  return rc;
}
