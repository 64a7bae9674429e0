// When the platform pumps the backend's events, presents the screen and waits.
// The program polls without pause and delays in short steps; the pacer turns
// that into few pumps, few presents and no waking without a reason: a run of
// polls pumps the backend once, a poll that keeps finding nothing sleeps until
// input comes or a present is due, a change is presented once a refresh at
// most, input that just arrived is answered before the due present shows, and
// delays sleep to deadlines that a run of short delays continues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace tesserak::platform {

class FramePacer {
 public:
  // The program's own work between its polls: called at every poll, every
  // step of a delay and of a wait for a key, with the time. It returns when it
  // must be called again (waits then end by that time), or none: it waits for
  // the program's next poll, and an idle program sleeps without a deadline.
  using Errand = std::function<std::optional<Nanos>(Nanos now)>;

  // The backend it paces, the picture it presents (the screen, its colours
  // and the mouse pointer) and where the backend's input goes.
  FramePacer(Backend& backend, Framebuffer& screen, const ColourDac& dac, KeyQueue& keys, MouseDriver& mouse);

  // Graphics mode entered. The cleared screen is not presented: the
  // program's first picture is, at its first poll.
  void start();
  // Graphics mode left: what changed is presented, then nothing more.
  void stop();

  // The program drew, whether or not a pixel changed: it is busy.
  void drew() { ++drawGeneration_; }
  // One input poll of the program: a key test (or read), a mouse query. A
  // poll whose answer is already queued never waits.
  enum class Asks { kKey, kMouse };
  void poll(Asks what);
  // Until a key is in the queue.
  void waitForKey();
  void delay(std::uint16_t milliseconds);
  // Presents now if anything changed, regardless of the refresh interval.
  void flush() { presentIfDue(true); }
  // Replaces the errand (none: no errand).
  void setErrand(Errand errand) {
    errand_ = std::move(errand);
    errandDue_.reset();
  }

 private:
  void runErrand();
  // Pumps the backend's events if it may hold some not yet pumped: at start,
  // after a wait that input ended, and once a refresh while the program is
  // busy. Whether input came.
  bool pumpIfPending();
  // Sleeps until input comes or the next present is due, then pumps; presents
  // when due. Whether input came.
  bool service();
  // Whether the program took input from the queues or input was added to
  // them since the last poll; input it leaves queued is no work of its own.
  bool queuesChanged();
  void presentIfDue(bool force);
  void presentUnlessInputArrived(bool arrived);
  bool pictureChanged() const;
  // The earlier of deadline and, when a change waits to be shown, the next
  // present; none when neither is due.
  std::optional<Nanos> wakeFor(std::optional<Nanos> deadline) const;

  Backend& backend_;
  Framebuffer& screen_;
  const ColourDac& dac_;
  KeyQueue& keys_;
  MouseDriver& mouse_;
  bool presenting_ = false;
  bool mayPump_ = true;
  Nanos lastPump_ = 0;

  Nanos lastPresent_ = 0;
  bool presentedPointerVisible_ = false;
  int presentedPointerX_ = -1, presentedPointerY_ = -1;
  std::uint64_t presentedDacGeneration_ = 0;
  std::uint64_t drawGeneration_ = 0;
  std::uint64_t polledDrawGeneration_ = 0;
  std::size_t polledKeys_ = 0;
  std::size_t polledStates_ = 0;
  int idlePolls_ = 0;
  int heldPresents_ = 0;  // due presents held back for fresh input, in a row
  bool delayedSincePoll_ = false;
  Nanos lastDelayDeadline_ = 0;
  Nanos lastDelayReturn_ = 0;
  Errand errand_;
  std::optional<Nanos> errandDue_;
};

}  // namespace tesserak::platform
