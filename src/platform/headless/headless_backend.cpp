/*
 * Plays a script against a virtual clock. The builder methods append steps stamped with cursor_,
 * which only the wait calls move; pumpEvents later runs the steps whose time has come, and
 * waitForInput jumps the clock instead of sleeping. Pumps, waits and presents are counted, and no
 * picture is drawn.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

namespace tesserak::platform {

HeadlessBackend& HeadlessBackend::add(std::function<void(InputSink&)> run) {
  // Steps added without a wait between them share one time and run in order within the same pump.
  steps_.push_back(Step{cursor_, std::move(run)});
  return *this;
}

HeadlessBackend& HeadlessBackend::wait(int milliseconds) { return waitNanos(milliseconds * kMillisecond); }

HeadlessBackend& HeadlessBackend::waitNanos(Nanos n) {
  cursor_ += n;
  return *this;
}

HeadlessBackend& HeadlessBackend::move(int x, int y) {
  // The shared mouse state changes when the step runs, not when it is scripted, so a later press
  // reports the position reached by then.
  return add([this, x, y](InputSink& sink) {
    scripted_.x = std::clamp(x, 0, kScreenWidth - 1);
    scripted_.y = std::clamp(y, 0, kScreenHeight - 1);
    sink.mouse.report(scripted_);
  });
}

HeadlessBackend& HeadlessBackend::press(std::uint16_t button) {
  return add([this, button](InputSink& sink) {
    scripted_.buttons = static_cast<std::uint16_t>(scripted_.buttons | button);
    sink.mouse.report(scripted_);
  });
}

HeadlessBackend& HeadlessBackend::release(std::uint16_t button) {
  return add([this, button](InputSink& sink) {
    scripted_.buttons = static_cast<std::uint16_t>(scripted_.buttons & ~button);
    sink.mouse.report(scripted_);
  });
}

// With holdMs 50, the release falls 50 ms after the press on the script's timeline.
HeadlessBackend& HeadlessBackend::click(int x, int y, int holdMs, int afterMs) {
  return move(x, y).press().wait(holdMs).release().wait(afterMs);
}

HeadlessBackend& HeadlessBackend::key(std::uint8_t code) {
  return add([code](InputSink& sink) { sink.keys.push(code); });
}

HeadlessBackend& HeadlessBackend::extendedKey(std::uint8_t scan) {
  return add([scan](InputSink& sink) { sink.keys.pushExtended(scan); });
}

HeadlessBackend& HeadlessBackend::type(const std::string& cp437) {
  for (char c : cp437) key(static_cast<std::uint8_t>(c));
  return *this;
}

HeadlessBackend& HeadlessBackend::closeWindow() { return key(27); }

HeadlessBackend& HeadlessBackend::terminateSignal(int signal) {
  return add([this, signal](InputSink&) { reportTerminate({TerminateRequest::Cause::kSignal, signal}); });
}

HeadlessBackend& HeadlessBackend::loseDisplay() {
  return add([this](InputSink&) { reportTerminate({TerminateRequest::Cause::kDisplayLost, 0}); });
}

HeadlessBackend& HeadlessBackend::call(std::function<void()> step) {
  return add([step = std::move(step)](InputSink&) { step(); });
}

HeadlessBackend& HeadlessBackend::stop() {
  // The exception leaves through pumpEvents into whatever code pumped.
  return add([](InputSink&) { throw ScriptStop{}; });
}

bool HeadlessBackend::open(std::string& error) {
  if (options_.failOpen) {
    error = options_.failReason;
    return false;
  }
  open_ = true;
  ++opens_;
  return true;
}

void HeadlessBackend::close() { open_ = false; }

bool HeadlessBackend::pumpEvents(InputSink& sink) {
  ++pumps_;
  // Each pump costs pollStep of virtual time, so with a positive step a program that only polls
  // still reaches its later steps.
  clock_ += options_.pollStep;
  if (pendingTerminate_) {
    const TerminateRequest request = *pendingTerminate_;
    // Cleared before reporting, since the handler may not return, and the request must not be
    // reported twice.
    pendingTerminate_.reset();
    reportTerminate(request);
  }
  bool delivered = false;
  while (next_ < steps_.size() && steps_[next_].at <= clock_) {
    // Advance first: a step may throw to end the run.
    const std::size_t i = next_++;
    steps_[i].run(sink);
    delivered = true;
  }
  return delivered;
}

bool HeadlessBackend::waitForInput(std::optional<Nanos> deadline) {
  ++waits_;
  if (!deadline) ++waitsWithoutDeadline_;
  if (pendingTerminate_) return true;
  if (next_ < steps_.size()) {
    const Nanos at = steps_[next_].at;
    if (!deadline || at <= *deadline) {
      // A step already overdue must not turn the clock back.
      clock_ = std::max(clock_, at);
      return true;
    }
    clock_ = std::max(clock_, *deadline);
    return false;
  }
  const Nanos end = steps_.empty() ? 0 : steps_.back().at;
  // With the script used up, a deadline up to exhaustedAfter past the last step still ends
  // normally; a later one, or none, throws, so a test fails instead of hanging.
  if (!deadline || *deadline > end + options_.exhaustedAfter) {
    clock_ = std::max(clock_, end + options_.exhaustedAfter);
    throw ScriptExhausted("the program still waits for input after the end of its script");
  }
  clock_ = std::max(clock_, *deadline);
  return false;
}

void HeadlessBackend::present(const Frame&) { ++presents_; }

}  // namespace tesserak::platform
