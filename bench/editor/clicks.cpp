// editor_bench clicks: isolated clicks and the first present that shows each.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "editor/copy_folder.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "bench/editor/probe.h"

namespace tesserak::bench {

namespace {

// The swatches the clicks take in turn (top row), and how a present shows one
// picked: its bevel's top edge turns from white to black.
constexpr int kClickColours[2] = {1, 4};
int SwatchLeft(int colour) { return 390 + 13 * colour; }
constexpr int kSwatchTop = 307;

// Clicks the two swatches in turn: each time the pointer goes to the swatch,
// and 100 ms later, with nothing else happening, press and release are sent
// together; the next click follows 200 ms after the one before.
class ClickDriver {
 public:
  // Before the clicks measured, clicks at these screen points, a second apart.
  ClickDriver(ProbeBackend& backend, int clicks, std::vector<editor::layout::Point> setup)
      : backend_(backend), clicks_(clicks), setup_(std::move(setup)) {}

  void operator()() {
    XTestInput input(backend_);
    if (!input.ok()) {
      failed = true;
      return;
    }
    for (const editor::layout::Point& p : setup_) {
      input.move(p.x, p.y);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      input.click();
      std::this_thread::sleep_for(std::chrono::milliseconds(900));
    }
    const Nanos start = Monotonic();
    for (int i = 0; i < clicks_; ++i) {
      const Nanos at = start + static_cast<Nanos>(i) * 200'000'000;
      SleepUntil(at);
      input.move(SwatchLeft(kClickColours[i % 2]) + 5, kSwatchTop + 5);
      SleepUntil(at + 100'000'000);
      input.click();
      sent.push_back(Monotonic());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    input.leave();
  }

  std::vector<Nanos> sent;
  bool failed = false;

 private:
  ProbeBackend& backend_;
  int clicks_;
  std::vector<editor::layout::Point> setup_;
};

// Counts the recovery copies written (renamed into their folder).
class CopyCounter : public fileio::FileOps {
 public:
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (to.filename().string().starts_with("icon-")) ++copies;
    return FileOps::rename(from, to);
  }
  std::atomic<int> copies{0};
};

}  // namespace

int Clicks(int clicks, const std::string& workload) {
  auto owned = std::make_unique<ProbeBackend>();
  ProbeBackend& backend = *owned;
  platform::Platform platform(std::move(owned));
  editor::Editor editor(platform);
  std::vector<editor::layout::Point> setup;
  if (workload == "back" || workload == "copies") {
    setup = {editor::layout::GridCell(20, 20).centre(), editor::layout::kBackBox.centre()};
  }
  std::filesystem::path copyFolder;
  CopyCounter counter;
  if (workload == "copies") {
    char folder[] = "/tmp/editor-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    copyFolder = folder;
    editor.copyPlace = std::make_unique<editor::FolderCopies>(copyFolder / "tesserak");
    editor.fileOps = &counter;
  }

  // Per click: when its press and its release reached the backend, and when a
  // present first showed its swatch picked.
  struct Track {
    std::optional<Nanos> pressed, released, shown;
  };
  std::vector<Track> tracks(static_cast<std::size_t>(clicks));
  std::size_t deliveriesSeen = 0, presses = 0, setupPresses = 0;
  std::uint16_t buttons = 0;
  backend.onPresent = [&](const platform::Frame& frame, Nanos end) {
    for (; deliveriesSeen < backend.deliveries.size(); ++deliveriesSeen) {
      const auto& d = backend.deliveries[deliveriesSeen];
      const bool pressed = d.state.buttons && !buttons, released = !d.state.buttons && buttons;
      buttons = d.state.buttons;
      if (pressed && setupPresses < setup.size()) {
        ++setupPresses;
        continue;
      }
      if (pressed && presses < tracks.size()) tracks[presses++].pressed = d.at;
      if (released && presses > 0) tracks[presses - 1].released = d.at;
    }
    for (std::size_t i = 0; i < presses; ++i) {
      Track& t = tracks[i];
      if (t.shown || (i > 0 && !tracks[i - 1].shown)) continue;
      if (frame.screen.at(SwatchLeft(kClickColours[i % 2]) + 1, kSwatchTop) == 0) t.shown = end;
    }
  };

  ClickDriver driver(backend, clicks, setup);
  std::thread drive(std::ref(driver));
  const int rc = editor.Run({}, std::cerr, std::cin);
  drive.join();
  if (!copyFolder.empty()) std::filesystem::remove_all(copyFolder);
  if (rc != 0 || driver.failed) {
    std::cerr << "editor_bench: the editor did not run (exit code " << rc << ")\n";
    return 1;
  }
  std::vector<double> fromPress, fromRelease, fromSent;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    if (!t.pressed || !t.released || !t.shown || i >= driver.sent.size()) continue;
    fromPress.push_back(Ms(*t.shown - *t.pressed));
    fromRelease.push_back(Ms(*t.shown - *t.released));
    fromSent.push_back(Ms(*t.shown - driver.sent[i]));
  }
  std::printf("clicks %d sent\n", clicks);
  std::printf("clicks_measured %zu clicks\n", fromPress.size());
  PrintSpread("click", fromPress);
  PrintSpread("release_to_shown", fromRelease);
  PrintSpread("sent_to_shown", fromSent);
  if (!copyFolder.empty()) std::printf("copies_written %d copies\n", counter.copies.load());
  return fromPress.size() == tracks.size() ? 0 : 1;
}

}  // namespace tesserak::bench
