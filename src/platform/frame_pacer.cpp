#include "platform/frame_pacer.h"

#include <algorithm>
#include <vector>

namespace tesserak::platform {
namespace {

// Polls in a row with nothing changed before a poll waits for input.
constexpr int kSpinPolls = 4;
// A delay that starts this soon after the previous one returned continues the
// previous one's timeline: a run of short delays keeps its total, even when a
// present (a full one takes a millisecond or more) made a delay end late.
constexpr Nanos kDelayChain = 2 * kMillisecond;
// A present this little past its due time still counts as on time, so that
// the small lateness of every wake does not stretch the refresh interval.
constexpr Nanos kPresentSlack = 1 * kMillisecond;
// Polls in a row that may hold back a due present for input that has arrived.
constexpr int kMaxHeldPresents = 16;

}  // namespace

FramePacer::FramePacer(Backend& backend, Framebuffer& screen, const ColourDac& dac, KeyQueue& keys,
                       MouseDriver& mouse)
    : backend_(backend), screen_(screen), dac_(dac), keys_(keys), mouse_(mouse) {}

void FramePacer::start() {
  presenting_ = true;
  mayPump_ = true;
  // The cleared screen is no frame of the program's own: it is not shown, and
  // the program's first picture is, as soon as it polls.
  lastPresent_ = backend_.now() - backend_.refreshInterval();
}

void FramePacer::stop() {
  flush();
  presenting_ = false;
}

void FramePacer::poll(Asks what) {
  runErrand();
  bool changed = delayedSincePoll_ || drawGeneration_ != polledDrawGeneration_;
  delayedSincePoll_ = false;
  polledDrawGeneration_ = drawGeneration_;
  // A program that stays busy gets its input at least once a refresh, after
  // the host has had a turn to take it in.
  if (idlePolls_ == 0 && !mayPump_ && backend_.now() - lastPump_ >= backend_.refreshInterval()) {
    backend_.yieldToHost();
    mayPump_ = true;
  }
  const bool arrived = pumpIfPending();
  const bool answerQueued = what == Asks::kKey ? !keys_.empty() : mouse_.statesWaiting();
  changed = queuesChanged() || arrived || answerQueued || changed;
  idlePolls_ = changed ? 0 : idlePolls_ + 1;
  presentUnlessInputArrived(arrived);
  // Input that ended a wait makes the program busy again: its next polls must
  // not wait, or a click's first position would be read only after the next
  // input or the end of the next wait.
  if (idlePolls_ >= kSpinPolls && service()) idlePolls_ = 0;
}

void FramePacer::waitForKey() {
  while (keys_.empty()) {
    runErrand();
    service();
  }
}

void FramePacer::delay(std::uint16_t milliseconds) {
  delayedSincePoll_ = true;
  if (milliseconds == 0) {
    pumpIfPending();
    return;
  }
  const Nanos start = backend_.now();
  const bool chained = lastDelayDeadline_ != 0 && start >= lastDelayDeadline_ && start - lastDelayReturn_ < kDelayChain;
  const Nanos base = chained ? lastDelayDeadline_ : start;
  const Nanos deadline = base + milliseconds * kMillisecond;
  lastDelayDeadline_ = deadline;
  // Input that comes meanwhile is taken in, for the program's next poll.
  for (;;) {
    runErrand();
    pumpIfPending();
    // A delay already overdue (its chain fell behind a slow present) returns
    // at once: presenting again would put the chain further behind.
    if (backend_.now() >= deadline) break;
    presentIfDue(false);
    if (backend_.now() >= deadline) break;
    if (backend_.waitForInput(wakeFor(deadline))) mayPump_ = true;
  }
  lastDelayReturn_ = backend_.now();
}

bool FramePacer::pumpIfPending() {
  if (!mayPump_) return false;
  mayPump_ = false;
  lastPump_ = backend_.now();
  InputSink sink{keys_, mouse_};
  return backend_.pumpEvents(sink);
}

bool FramePacer::service() {
  bool arrived = pumpIfPending();
  if (!arrived && backend_.waitForInput(wakeFor(std::nullopt))) {
    mayPump_ = true;
    arrived = pumpIfPending();
  }
  presentUnlessInputArrived(arrived);
  return arrived;
}

bool FramePacer::queuesChanged() {
  const bool changed = keys_.size() != polledKeys_ || mouse_.waitingStates() != polledStates_;
  polledKeys_ = keys_.size();
  polledStates_ = mouse_.waitingStates();
  return changed;
}

void FramePacer::runErrand() {
  if (errand_) errandDue_ = errand_(backend_.now());
}

std::optional<Nanos> FramePacer::wakeFor(std::optional<Nanos> deadline) const {
  const auto earlier = [](std::optional<Nanos> a, std::optional<Nanos> b) {
    return a && b ? std::optional<Nanos>(std::min(*a, *b)) : a ? a : b;
  };
  deadline = earlier(deadline, errandDue_);
  if (!presenting_ || !pictureChanged()) return deadline;
  return earlier(deadline, lastPresent_ + backend_.refreshInterval());
}

bool FramePacer::pictureChanged() const {
  if (screen_.dirty() || dac_.generation() != presentedDacGeneration_) return true;
  if (mouse_.visible() != presentedPointerVisible_) return true;
  const MouseState& p = mouse_.latest();
  return mouse_.visible() && (p.x != presentedPointerX_ || p.y != presentedPointerY_);
}

void FramePacer::presentIfDue(bool force) {
  if (!presenting_ || !pictureChanged()) return;
  const Nanos t = backend_.now();
  if (!force && t - lastPresent_ < backend_.refreshInterval()) return;
  const Nanos due = lastPresent_ + backend_.refreshInterval();
  const std::vector<Rect> damage = screen_.takeDirty();
  const MouseState& p = mouse_.latest();
  const Frame frame{screen_, dac_, mouse_.visible(), p.x, p.y, damage,
                    dac_.generation() != presentedDacGeneration_};
  backend_.present(frame);
  lastPresent_ = (t >= due && t - due < kPresentSlack) ? due : t;
  heldPresents_ = 0;
  presentedPointerVisible_ = mouse_.visible();
  presentedPointerX_ = p.x;
  presentedPointerY_ = p.y;
  presentedDacGeneration_ = dac_.generation();
}

void FramePacer::presentUnlessInputArrived(bool arrived) {
  // Input that has just arrived goes to the program first, and so do the
  // mouse states it is still taking: its next polls present the answer in
  // the frame that is due now, not one refresh later.
  if (!arrived && !mouse_.statesWaiting()) {
    heldPresents_ = 0;
  } else if (heldPresents_ < kMaxHeldPresents) {
    ++heldPresents_;
    return;
  }
  presentIfDue(false);
}

}  // namespace tesserak::platform
