// editor_bench: measurements of the editor in a real window that need to look
// inside the process.
//   editor_bench latency [EVENTS [TRACE]]  the whole program body over the SDL backend,
//       with a drag of EVENTS (default 600) button-held moves sent through
//       XTest at 230 moves/s, one grid cell further each; prints the time from
//       each move reaching the backend to the first present showing its cell
//       painted, and to the first present showing the pointer there or later
//   editor_bench clicks [CLICKS [back|copies]]  the whole program body over the
//       SDL backend, with CLICKS (default 100) isolated clicks on two colour
//       swatches in turn, 200 ms apart; prints the time from each press
//       reaching the backend to the first present showing its swatch picked.
//       With "back", a cell is painted and the Back box pressed in first, so
//       that every click gives the icon a new back colour; "copies" does the
//       same with recovery copies kept (in a fresh folder), one written every
//       second, and prints how many were
//   editor_bench timing   wall times of the press animation of the QUIT button,
//       a message box left alone, and the exit fade
//   editor_bench startup  where the program body's start-up time goes, from
//       main to its first full frame
// Prints "name value unit" lines.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/layout.h"
#include "toolkit/mouse.h"
#include "toolkit/primitives.h"
#include "bench/editor/probe.h"

namespace {

using namespace tesserak;
using namespace tesserak::bench;

// The drag's path: the centre pixel of one grid cell after another, along the
// rows and back, so that every move lands in a cell not yet painted.
struct Cell {
  int column, row;
  int x() const { return editor::layout::GridCell(column, row).centre().x; }
  int y() const { return editor::layout::GridCell(column, row).centre().y; }
};

std::vector<Cell> DragPath(int events) {
  std::vector<Cell> path;
  for (int row = 0; row < 40 && static_cast<int>(path.size()) < events; ++row) {
    for (int i = 0; i < 40 && static_cast<int>(path.size()) < events; ++i) {
      path.push_back({row % 2 == 0 ? i : 39 - i, row});
    }
  }
  return path;
}

// Sends the drag.
class Driver {
 public:
  Driver(ProbeBackend& backend, std::vector<Cell> path, double rate) : backend_(backend), path_(std::move(path)), rate_(rate) {}

  void operator()() {
    XTestInput input(backend_);
    if (!input.ok()) {
      failed = true;
      return;
    }
    input.move(path_[0].x(), path_[0].y());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto period = static_cast<Nanos>(1e9 / rate_);
    const Nanos start = Monotonic();
    sent.resize(path_.size());
    for (std::size_t i = 0; i < path_.size(); ++i) {
      SleepUntil(start + static_cast<Nanos>(i) * period);
      if (i == 0) {
        input.button(true);
      } else {
        input.move(path_[i].x(), path_[i].y());
      }
      sent[i] = Monotonic();
    }
    dragSeconds = Ms(Monotonic() - start) / 1000.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    input.button(false);
    input.leave();
  }

  std::vector<Nanos> sent;
  double dragSeconds = 0;
  bool failed = false;

 private:
  ProbeBackend& backend_;
  std::vector<Cell> path_;
  double rate_;
};

int Latency(int events, const char* tracePath) {
  auto owned = std::make_unique<ProbeBackend>();
  ProbeBackend& backend = *owned;
  platform::Platform platform(std::move(owned));
  editor::Editor editor(platform);
  const std::vector<Cell> path = DragPath(events);

  // Per cell of the path: when its move reached the backend, and when a
  // present first showed the cell painted and the pointer there or beyond.
  struct Track {
    std::optional<Nanos> delivered, painted, pointer;
  };
  std::vector<Track> tracks(path.size());
  std::size_t deliveriesSeen = 0;
  auto indexOf = [&](int x, int y) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i].x() == x && path[i].y() == y) return i;
    }
    return std::nullopt;
  };
  std::size_t pointerReached = 0;  // path cells up to here have been shown with the pointer
  backend.onPresent = [&](const platform::Frame& frame, Nanos end) {
    for (; deliveriesSeen < backend.deliveries.size(); ++deliveriesSeen) {
      const auto& d = backend.deliveries[deliveriesSeen];
      if (d.state.buttons != platform::mouse_button::kLeft) continue;
      const auto i = indexOf(d.state.x, d.state.y);
      if (i && !tracks[*i].delivered) tracks[*i].delivered = d.at;
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      Track& t = tracks[i];
      if (!t.delivered || t.painted) continue;
      const editor::layout::Box square = editor::layout::GridCell(path[i].column, path[i].row).inset(1);
      if (frame.screen.at(square.x, square.y) == 0) t.painted = end;
    }
    if (frame.pointerVisible) {
      if (const auto i = indexOf(frame.pointerX, frame.pointerY)) {
        for (std::size_t k = pointerReached; k <= *i; ++k) {
          if (tracks[k].delivered && !tracks[k].pointer) tracks[k].pointer = end;
        }
        pointerReached = std::max(pointerReached, *i);
      }
    }
  };

  Driver driver(backend, path, 230.0);
  std::thread drive(std::ref(driver));
  const double cpu0 = static_cast<double>(std::clock());
  const int rc = editor.Run({}, std::cerr, std::cin);
  const double cpu = (static_cast<double>(std::clock()) - cpu0) / CLOCKS_PER_SEC;
  drive.join();
  if (rc != 0 || driver.failed) {
    std::cerr << "editor_bench: the editor did not run (exit code " << rc << ")\n";
    return 1;
  }

  std::vector<double> paint, pointer, sentToPaint;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    if (!t.delivered || !t.painted) {
      ++missing;
      continue;
    }
    paint.push_back(Ms(*t.painted - *t.delivered));
    if (t.pointer) pointer.push_back(Ms(*t.pointer - *t.delivered));
    sentToPaint.push_back(Ms(*t.painted - driver.sent[i]));
  }
  if (tracePath) {
    // One line a move, in ms from the first: sent, delivered, shown painted, shown with the pointer.
    if (std::FILE* f = std::fopen(tracePath, "w")) {
      const Nanos origin = driver.sent.front();
      auto at = [&](const std::optional<Nanos>& t) { return t ? Ms(*t - origin) : NAN; };
      std::fprintf(f, "move sent delivered painted pointer\n");
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::fprintf(f, "%zu %.3f %.3f %.3f %.3f\n", i, Ms(driver.sent[i] - origin), at(tracks[i].delivered),
                     at(tracks[i].painted), at(tracks[i].pointer));
      }
      std::fclose(f);
    }
  }
  std::printf("events %zu sent\n", path.size());
  std::printf("events_measured %zu events\n", paint.size());
  std::printf("events_missing %zu events\n", missing);
  std::printf("drag_rate %.0f moves/s\n", static_cast<double>(path.size() - 1) / driver.dragSeconds);
  PrintSpread("paint", paint);
  PrintSpread("pointer", pointer);
  PrintSpread("sent_to_paint", sentToPaint);
  std::printf("presents %ld presents\n", backend.presents);
  std::printf("present_mean %.3f ms\n", backend.presents ? Ms(backend.presentCpu) / static_cast<double>(backend.presents) : 0.0);
  std::printf("process_cpu %.2f s\n", cpu);
  return missing == 0 ? 0 : 1;
}

// Where start-up time goes inside the process: the program body runs until
// its first full frame is presented, then Esc ends it.
int Startup(Nanos mainAt) {
  auto owned = std::make_unique<ProbeBackend>();
  ProbeBackend& backend = *owned;
  platform::Platform platform(std::move(owned));
  editor::Editor editor(platform);
  backend.onPresent = [&](const platform::Frame& frame, Nanos) {
    if (frame.pointerVisible && platform.keys().empty()) platform.keys().push(27);
  };
  if (editor.Run({}, std::cerr, std::cin) != 0 || backend.presentSpans.empty()) return 1;
  // The first present is the full frame: entering graphics mode presents nothing.
  const auto& full = backend.presentSpans[0];
  std::printf("main_to_open %.2f ms\n", Ms(backend.openStart - mainAt));
  std::printf("open %.2f ms\n", Ms(backend.openEnd - backend.openStart));
  std::printf("drawing %.2f ms\n", Ms(full.first - backend.openEnd));
  std::printf("full_frame_present %.2f ms\n", Ms(full.second - full.first));
  std::printf("main_to_full_frame %.2f ms\n", Ms(full.second - mainAt));
  return 0;
}

int Timing() {
  platform::Platform platform(std::make_unique<platform::SdlBackend>());
  editor::Editor editor(platform);
  if (!toolkit::StartGraphics(platform, std::cerr, std::cin)) return 1;
  // The editor's screen, as start-up draws it.
  toolkit::DrawBackdrop(platform, 2, 7, 1);
  editor.DrawWorkArea();
  editor.state.backColour = 7;
  editor.ClearCanvas();
  editor.DrawAdjustmentPanel();
  editor.DrawToolbar();
  toolkit::ShowMouse(platform);
  platform.flush();
  platform.delay(300);

  auto timed = [&](auto&& action) {
    const Nanos start = Monotonic();
    action();
    return Ms(Monotonic() - start) / 1000.0;
  };
  // The press animation of QUIT (its action only stores Esc as the last key).
  const editor::layout::Point quit = editor::layout::kQuitFrame.centre();
  const double press = timed([&] { editor.Dispatch(quit.x, quit.y); });
  editor.state.lastKey = 1;
  platform.delay(100);
  const double message = timed([&] { editor.MessageBox("File Saved"); });
  platform.delay(100);
  const double fade = timed([&] { editor.ExitFade(); });
  platform.leaveGraphicsMode();
  std::printf("press_animation %.4f s\n", press);
  std::printf("message_box %.4f s\n", message);
  std::printf("exit_fade %.4f s\n", fade);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Nanos mainAt = Monotonic();
  const std::string mode = argc > 1 ? argv[1] : "";
  XInitThreads();  // the drag is sent from a thread with its own connection
  if (mode == "latency") return Latency(argc > 2 ? std::max(2, std::stoi(argv[2])) : 600, argc > 3 ? argv[3] : nullptr);
  if (mode == "clicks") {
    return Clicks(argc > 2 ? std::max(1, std::stoi(argv[2])) : 100, argc > 3 ? argv[3] : "");
  }
  if (mode == "timing") return Timing();
  if (mode == "startup") return Startup(mainAt);
  std::cerr << "usage: editor_bench latency [EVENTS [TRACE]] | clicks [CLICKS [back|copies]] | timing | startup\n";
  return 2;
}
