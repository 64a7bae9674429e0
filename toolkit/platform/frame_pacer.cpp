#include "platform/frame_pacer.h"

#include <algorithm>
#include <vector>

namespace tesserak::platform {
namespace {

// Polls in a row with nothing changed before a poll waits for input.
constexpr int kSpinPolls = 4;
// How long such a poll waits at most.
constexpr Nanos kIdleWait = 50 * kMillisecond;
// A delay that starts this soon after the previous one returned continues the
// previous one's timeline: a run of short delays keeps its total, even when a
// present (a full one takes a millisecond or more) made a delay end late.
constexpr Nanos kDelayChain = 2 * kMillisecond;
// A present this little past its due time still counts as on time, so that
// the small lateness of every wake does not stretch the refresh interval.
constexpr Nanos kPresentSlack = 1 * kMillisecond;
// Polls in a row that may hold back a due present because input just arrived.
constexpr int kMaxHeldPresents = 4;

}  // namespace

FramePacer::FramePacer(Backend& backend, Framebuffer& screen, const ColourDac& dac, KeyQueue& keys,
                       MouseDriver& mouse)
    : backend_(backend), screen_(screen), dac_(dac), keys_(keys), mouse_(mouse) {}

void FramePacer::start() {
  presenting_ = true;
  presentIfDue(true);
  // The cleared screen is no frame of the program's own: its first picture
  // is shown as soon as it polls, not a refresh later.
  lastPresent_ = backend_.now() - backend_.refreshInterval();
}

void FramePacer::stop() {
  flush();
  presenting_ = false;
}

void FramePacer::poll() {
  bool changed = delayedSincePoll_ || drawGeneration_ != polledDrawGeneration_;
  delayedSincePoll_ = false;
  polledDrawGeneration_ = drawGeneration_;
  InputSink sink{keys_, mouse_};
  const bool arrived = backend_.pumpEvents(sink);
  changed = arrived || changed || mouse_.statesWaiting() || !keys_.empty();
  idlePolls_ = changed ? 0 : idlePolls_ + 1;
  presentUnlessInputArrived(arrived);
  // Input that ended a wait makes the program busy again: its next polls must
  // not wait, or a click's first position would be read only after the next
  // input or the end of the next wait.
  if (idlePolls_ >= kSpinPolls && service(true)) idlePolls_ = 0;
}

void FramePacer::waitForKey() {
  while (keys_.empty()) service(true);
}

void FramePacer::delay(std::uint16_t milliseconds) {
  delayedSincePoll_ = true;
  InputSink sink{keys_, mouse_};
  if (milliseconds == 0) {
    backend_.pumpEvents(sink);
    return;
  }
  const Nanos start = backend_.now();
  const bool chained = lastDelayDeadline_ != 0 && start >= lastDelayDeadline_ && start - lastDelayReturn_ < kDelayChain;
  const Nanos base = chained ? lastDelayDeadline_ : start;
  const Nanos deadline = base + milliseconds * kMillisecond;
  lastDelayDeadline_ = deadline;
  for (;;) {
    backend_.pumpEvents(sink);
    // A delay already overdue (its chain fell behind a slow present) returns
    // at once: presenting again would put the chain further behind.
    if (backend_.now() >= deadline) break;
    presentIfDue(false);
    const Nanos t = backend_.now();
    if (t >= deadline) break;
    backend_.waitUntil(std::max(wakeFor(deadline), t));
  }
  lastDelayReturn_ = backend_.now();
}

bool FramePacer::service(bool mayWait) {
  InputSink sink{keys_, mouse_};
  bool arrived = mayWait && backend_.pumpEvents(sink);
  if (mayWait && !arrived) {
    const Nanos t = backend_.now();
    backend_.waitUntil(std::max(wakeFor(t + kIdleWait), t));
    arrived = backend_.pumpEvents(sink);
  }
  presentUnlessInputArrived(arrived);
  return arrived;
}

Nanos FramePacer::wakeFor(Nanos deadline) const {
  if (!pictureChanged()) return deadline;
  return std::min(deadline, lastPresent_ + backend_.refreshInterval());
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
  // Input that has just arrived goes to the program first: its next poll
  // presents the answer in the frame that is due now, not one refresh later.
  if (!arrived) {
    heldPresents_ = 0;
  } else if (heldPresents_ < kMaxHeldPresents) {
    ++heldPresents_;
    return;
  }
  presentIfDue(false);
}

}  // namespace tesserak::platform
