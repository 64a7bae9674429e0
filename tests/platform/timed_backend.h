// A backend with a virtual clock whose presents take time, and that records
// every wait and present: for tests of when the platform presents and waits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace tesserak::testing {

class TimedBackend : public platform::Backend {
 public:
  platform::Nanos clock = 1'000 * platform::kMillisecond;
  platform::Nanos presentCost = 0;
  static constexpr platform::Nanos kForever = -1;  // a wait without a deadline, in waits
  platform::Nanos pumpCost = 2'000;  // 2 us
  platform::Nanos inputAt = -1;      // a key arrives then
  platform::Nanos mouseAt = -1;      // mouseState arrives then
  platform::MouseState mouseState;
  std::vector<platform::MouseState> moreMouseStates;  // arrive with mouseState
  int presents = 0;
  int pumps = 0;
  int yields = 0;  // turns given to the host
  std::vector<platform::Nanos> waits;  // requested wait lengths
  std::vector<platform::Nanos> presentTimes;
  std::vector<std::uint8_t> shownAtOneOne;  // the pixel at (1, 1) in each present

  bool open(std::string&) override { return true; }
  void close() override {}
  platform::Nanos now() override { return clock; }
  platform::Nanos refreshInterval() override { return 16'666'667; }
  bool pumpEvents(platform::InputSink& sink) override {
    ++pumps;
    clock += pumpCost;
    if (inputAt >= 0 && clock >= inputAt) {
      sink.keys.push('k');
      inputAt = -1;
      return true;
    }
    if (mouseAt >= 0 && clock >= mouseAt) {
      sink.mouse.report(mouseState);
      for (const platform::MouseState& s : moreMouseStates) sink.mouse.report(s);
      moreMouseStates.clear();
      mouseAt = -1;
      return true;
    }
    return false;
  }
  bool waitForInput(std::optional<platform::Nanos> deadline) override {
    waits.push_back(deadline ? *deadline - clock : kForever);
    std::optional<platform::Nanos> input;
    for (platform::Nanos at : {inputAt, mouseAt}) {
      if (at >= 0 && (!input || at < *input)) input = at;
    }
    // Input that comes at the deadline ends the wait as input.
    if (input && (!deadline || *input <= *deadline)) {
      clock = std::max(clock, *input);
      return true;
    }
    // Nothing would ever end a wait without a deadline: it is noted, and
    // returns at once as a wake without input.
    if (deadline) clock = std::max(clock, *deadline);
    return false;
  }
  void yieldToHost() override { ++yields; }
  void present(const platform::Frame& frame) override {
    ++presents;
    presentTimes.push_back(clock);
    shownAtOneOne.push_back(frame.screen.at(1, 1));
    clock += presentCost;
  }
};

}  // namespace tesserak::testing
