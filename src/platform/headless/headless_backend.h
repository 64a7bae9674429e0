// A backend without a window, for tests: a virtual clock, scripted input and
// snapshots of the screen.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace tesserak::platform {

// Thrown when the program keeps waiting for input after the script has ended.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown by a script's stop() step, to end a run where the test wants to look.
struct ScriptStop {};

class HeadlessBackend : public Backend {
 public:
  struct Options {
    Nanos pollStep = 10'000;                       // virtual time taken by one event pump
    Nanos refresh = 16'666'667;                    // one display refresh at 60 Hz
    Nanos exhaustedAfter = 60'000 * kMillisecond;  // idle virtual time after the script's end
    bool failOpen = false;
    std::string failReason = "no display";
  };

  HeadlessBackend() : HeadlessBackend(Options{}) {}
  explicit HeadlessBackend(Options options) : options_(std::move(options)) {}

  // --- The script. Each step happens at the script's cursor time; wait() moves
  // the cursor on. Steps given for a time already passed happen at once.
  HeadlessBackend& wait(int milliseconds);
  HeadlessBackend& waitNanos(Nanos n);
  HeadlessBackend& move(int x, int y);
  HeadlessBackend& press(std::uint16_t button = mouse_button::kLeft);
  HeadlessBackend& release(std::uint16_t button = mouse_button::kLeft);
  // Move, press, hold, release, then pause: a click that every poll sees.
  HeadlessBackend& click(int x, int y, int holdMs = 50, int afterMs = 50);
  HeadlessBackend& key(std::uint8_t code);
  HeadlessBackend& extendedKey(std::uint8_t scan);
  HeadlessBackend& type(const std::string& cp437);  // one key per byte
  HeadlessBackend& closeWindow();                  // as the window's close button
  HeadlessBackend& terminateSignal(int signal);    // SIGTERM, SIGHUP or SIGINT arrives
  HeadlessBackend& loseDisplay();                  // the display connection breaks
  HeadlessBackend& call(std::function<void()> step);
  HeadlessBackend& stop();                         // throws ScriptStop when reached
  // Reported at the next pump, whatever the script: for a request that
  // arrives in the middle of something the program does without pumping.
  void requestTerminate(const TerminateRequest& request) { pendingTerminate_ = request; }
  Nanos scriptCursor() const { return cursor_; }
  bool scriptDone() const { return next_ >= steps_.size(); }

  // --- Backend
  bool open(std::string& error) override;
  void close() override;
  Nanos now() override { return clock_; }
  Nanos refreshInterval() override { return options_.refresh; }
  bool pumpEvents(InputSink& sink) override;
  bool waitForInput(std::optional<Nanos> deadline) override;
  void present(const Frame& frame) override;
  void setTitle(std::string_view utf8) override { titles_.emplace_back(utf8); }

  // The title the window would show, and every title set, in order.
  std::string title() const { return titles_.empty() ? std::string(kDefaultTitle) : titles_.back(); }
  const std::vector<std::string>& titles() const { return titles_; }
  bool isOpen() const { return open_; }
  int presents() const { return presents_; }
  int opens() const { return opens_; }
  // Event pumps, and waits with and without a deadline, since the start.
  int pumps() const { return pumps_; }
  int waits() const { return waits_; }
  int waitsWithoutDeadline() const { return waitsWithoutDeadline_; }

 private:
  struct Step {
    Nanos at;
    std::function<void(InputSink&)> run;
  };
  HeadlessBackend& add(std::function<void(InputSink&)> run);

  Options options_;
  Nanos clock_ = 0;
  Nanos cursor_ = 0;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  MouseState scripted_;  // the scripted pointer and buttons
  std::optional<TerminateRequest> pendingTerminate_;
  bool open_ = false;
  int presents_ = 0;
  int opens_ = 0;
  std::vector<std::string> titles_;
  int pumps_ = 0;
  int waits_ = 0;
  int waitsWithoutDeadline_ = 0;
};

}  // namespace tesserak::platform
