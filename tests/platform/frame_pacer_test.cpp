// The frame pacer on a virtual clock: when polls wait, how often presents
// come, how delays keep their time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/frame_pacer.h"
#include "tests/platform/timed_backend.h"

namespace {

using namespace tesserak::platform;
using tesserak::testing::TimedBackend;

// A pacer over the timed backend, started as entering graphics mode starts it.
struct PacerRig {
  TimedBackend backend;
  Framebuffer screen;
  ColourDac dac;
  KeyQueue keys;
  MouseDriver mouse;
  FramePacer pacer{backend, screen, dac, keys, mouse};

  PacerRig() {
    pacer.start();
    pacer.flush();  // the program's first picture
    backend.presents = 0;
    backend.presentTimes.clear();
    backend.shownAtOneOne.clear();
  }
  // What the platform's drawing, key test and mouse query do.
  void draw(int x, int y, int colour) {
    pacer.drew();
    screen.set(x, y, static_cast<std::uint8_t>(colour));
  }
  bool keyWaiting() {
    pacer.poll(FramePacer::Asks::kKey);
    return !keys.empty();
  }
  MouseState queryMouse() {
    pacer.poll(FramePacer::Asks::kMouse);
    return mouse.query();
  }
  Nanos elapsedOf(const std::function<void()>& run) {
    const Nanos start = backend.clock;
    run();
    return backend.clock - start;
  }
};

TEST(FramePacer, ProgramWorkBetweenDelaysDoesNotShortenTheNext) {
  PacerRig rig;
  rig.pacer.delay(10);
  rig.backend.clock += 5 * kMillisecond;  // the program draws for 5 ms
  EXPECT_GE(rig.elapsedOf([&] { rig.pacer.delay(10); }), 10 * kMillisecond);
  // Much later, a delay starts its own timeline.
  rig.backend.clock += 500 * kMillisecond;
  const Nanos t = rig.elapsedOf([&] { rig.pacer.delay(66); });
  EXPECT_GE(t, 66 * kMillisecond);
  EXPECT_LT(t, 67 * kMillisecond);
}

TEST(FramePacer, PollBeforeADelayAddsNoTime) {
  PacerRig rig;
  // Polls with something changing in between never wait.
  for (int i = 0; i < 20; ++i) {
    rig.draw(i, 0, 15);
    rig.keyWaiting();
  }
  EXPECT_TRUE(rig.backend.waits.empty());
  // Alternating polls and delays (as a blinking cursor does) wait only in the delays.
  const Nanos t = rig.elapsedOf([&] {
    for (int i = 0; i < 10; ++i) {
      rig.keyWaiting();
      rig.pacer.delay(83);
    }
  });
  EXPECT_GE(t, 830 * kMillisecond);
  EXPECT_LT(t, 831 * kMillisecond);
}

TEST(FramePacer, SpinningPollsWaitForInputAndWakeWhenItArrives) {
  PacerRig rig;
  // An idle program polling without pause soon waits inside its polls.
  for (int i = 0; i < 10; ++i) rig.queryMouse();
  ASSERT_FALSE(rig.backend.waits.empty());
  EXPECT_LE(rig.backend.waits.size(), 7u);
  // A key 5 ms into a wait ends it then, and the next poll sees it.
  rig.backend.inputAt = rig.backend.clock + 5 * kMillisecond;
  const Nanos t = rig.elapsedOf([&] {
    while (!rig.keyWaiting()) {
    }
  });
  EXPECT_GE(t, 5 * kMillisecond);
  EXPECT_LT(t, 6 * kMillisecond);
  rig.pacer.waitForKey();
  EXPECT_EQ(rig.keys.pop(), 'k');
}

TEST(FramePacer, PresentsOnlyChangesAtMostOncePerRefresh) {
  PacerRig rig;
  // Nothing changes: idle polls present nothing.
  for (int i = 0; i < 1000; ++i) rig.keyWaiting();
  EXPECT_EQ(rig.backend.presents, 0);
  // Drawing before every poll for a second, 20 us of work a pass: about 60
  // presents, not thousands.
  const Nanos end2 = rig.backend.clock + 1'000 * kMillisecond;
  int polls = 0;
  while (rig.backend.clock < end2) {
    rig.draw(0, 5, (polls & 1) != 0 ? 4 : 2);  // a real change every time
    rig.backend.clock += 20'000;
    rig.keyWaiting();
    ++polls;
  }
  EXPECT_GT(polls, 1000);
  EXPECT_GE(rig.backend.presents, 59);
  EXPECT_LE(rig.backend.presents, 61);
  // The last change is not lost: a spinning program gets it presented.
  rig.draw(0, 0, 4);
  const int before = rig.backend.presents;
  for (int i = 0; i < 20; ++i) rig.keyWaiting();
  EXPECT_EQ(rig.backend.presents, before + 1);
}

TEST(FramePacer, LateWakesDoNotStretchTheRefreshInterval) {
  PacerRig rig;
  // 0.25 ms of work between polls: every present comes up to 0.25 ms late.
  const Nanos end = rig.backend.clock + 10'000 * kMillisecond;
  int polls = 0;
  while (rig.backend.clock < end) {
    rig.draw(0, 5, (++polls & 1) != 0 ? 4 : 2);
    rig.backend.clock += 250'000;
    rig.keyWaiting();
  }
  EXPECT_GE(rig.backend.presents, 598);
  EXPECT_LE(rig.backend.presents, 601);
  for (std::size_t i = 1; i < rig.backend.presentTimes.size(); ++i) {
    ASSERT_GE(rig.backend.presentTimes[i] - rig.backend.presentTimes[i - 1], 16 * kMillisecond);
  }
}

TEST(FramePacer, InputThatEndsAWaitIsReadWithoutWaitingAgain) {
  PacerRig rig;
  for (int i = 0; i < 10; ++i) rig.queryMouse();
  ASSERT_FALSE(rig.backend.waits.empty());
  // A press ends the next wait; the polls after it, as a painting loop makes
  // them with the button held still, go on without waiting.
  rig.backend.mouseState = {1, 100, 100};
  rig.backend.mouseAt = rig.backend.clock + 5 * kMillisecond;
  ASSERT_EQ(rig.queryMouse().buttons, 1);
  const std::size_t waits = rig.backend.waits.size();
  MouseState state;
  const Nanos t = rig.elapsedOf([&] {
    for (int i = 0; i < 3; ++i) state = rig.queryMouse();
  });
  EXPECT_EQ(rig.backend.waits.size(), waits);
  EXPECT_LT(t, kMillisecond);
  EXPECT_EQ(state.buttons, 1);
}

}  // namespace

namespace {

bool AllWithoutDeadline(const std::vector<Nanos>& waits) {
  return std::all_of(waits.begin(), waits.end(), [](Nanos w) { return w == TimedBackend::kForever; });
}

TEST(FramePacer, AnIdleProgramSleepsWithoutADeadlineAndPumpsOnlyAfterAWake) {
  PacerRig rig;
  // Nothing to show and nothing to wait for: every wait is without a deadline,
  // and the backend is pumped once, at the first poll.
  for (int i = 0; i < 200; ++i) rig.queryMouse();
  EXPECT_FALSE(rig.backend.waits.empty());
  EXPECT_TRUE(AllWithoutDeadline(rig.backend.waits));
  EXPECT_EQ(rig.backend.pumps, 1);
  // The same with the pointer shown and resting.
  rig.mouse.show();
  rig.pacer.flush();
  rig.backend.waits.clear();
  for (int i = 0; i < 200; ++i) rig.queryMouse();
  EXPECT_TRUE(AllWithoutDeadline(rig.backend.waits));
  EXPECT_EQ(rig.backend.pumps, 1);
  // Its waits give the host its turns: no extra ones.
  EXPECT_EQ(rig.backend.yields, 0);
}

TEST(FramePacer, ARunOfPollsPumpsOnceAndInputEndsTheWaitThatPumpsAgain) {
  PacerRig rig;
  for (int i = 0; i < 10; ++i) rig.queryMouse();
  // A move wakes the wait, which pumps once; the program's polls after it,
  // busy or not, do not pump again until the next wake.
  for (int move = 1; move <= 3; ++move) {
    SCOPED_TRACE(move);
    const int pumps = rig.backend.pumps;
    rig.backend.mouseState = {0, 100 + move, 100};
    rig.backend.mouseAt = rig.backend.clock + 4 * kMillisecond;
    while (rig.queryMouse().x != 100 + move) {
    }
    EXPECT_EQ(rig.backend.pumps, pumps + 1);
    for (int i = 0; i < 50; ++i) {
      if (i % 2 == 0) rig.draw(2, 2, i % 4);
      rig.keyWaiting();
      rig.queryMouse();
    }
    EXPECT_EQ(rig.backend.pumps, pumps + 1);
  }
}

TEST(FramePacer, ABusyProgramIsPumpedOnceARefreshAfterATurnOfTheHost) {
  PacerRig rig;
  // Drawing between polls for 100 ms (10 us a pass) never waits; its input is
  // taken once a refresh, each time after the host had a turn (where a web
  // page's input and frames get through).
  rig.keyWaiting();  // the first pump, which has no reason to wait for a turn
  const int pumps = rig.backend.pumps;
  const Nanos end = rig.backend.clock + 100 * kMillisecond;
  for (int i = 0; rig.backend.clock < end; ++i) {
    rig.draw(3, 3, i % 2);
    rig.backend.clock += 10'000;
    rig.keyWaiting();
  }
  EXPECT_TRUE(rig.backend.waits.empty());
  EXPECT_GE(rig.backend.pumps - pumps, 5);
  EXPECT_LE(rig.backend.pumps - pumps, 7);
  EXPECT_EQ(rig.backend.yields, rig.backend.pumps - pumps);
}

TEST(FramePacer, APresentDueEndsTheWait) {
  PacerRig rig;
  rig.backend.clock += rig.backend.refreshInterval();
  rig.draw(1, 1, 4);
  rig.keyWaiting();  // presented at once: nothing was presented for a refresh
  ASSERT_EQ(rig.backend.presents, 1);
  const Nanos first = rig.backend.presentTimes.back();
  rig.backend.clock += 3 * kMillisecond;
  rig.draw(1, 1, 5);  // the next change, due a refresh after the first
  for (int i = 0; i < 20; ++i) rig.keyWaiting();
  ASSERT_EQ(rig.backend.presents, 2);
  // (A present less than the slack late keeps the cadence of its due time.)
  EXPECT_GE(rig.backend.presentTimes.back() - first, rig.backend.refreshInterval() - kMillisecond);
  EXPECT_LE(rig.backend.presentTimes.back() - first, rig.backend.refreshInterval());
  ASSERT_FALSE(rig.backend.waits.empty());
  EXPECT_NE(rig.backend.waits.front(), TimedBackend::kForever);
  EXPECT_LE(rig.backend.waits.front(), rig.backend.refreshInterval() - 3 * kMillisecond);
  // Then nothing is due: the program sleeps without a deadline again.
  EXPECT_EQ(rig.backend.waits.back(), TimedBackend::kForever);
}

TEST(FramePacer, PollsAndDelaysWakeOnlyAtTheDelaysEnds) {
  PacerRig rig;
  // A cursor blinking while the program waits for a key: the only wakes are
  // the ends of the delays, and none is left without a deadline.
  const Nanos start = rig.backend.clock;
  for (int blink = 0; blink < 20; ++blink) {
    rig.draw(9, 9, 1 + blink % 2);
    if (!rig.keyWaiting()) rig.pacer.delay(250);
  }
  EXPECT_GE(rig.backend.clock - start, 20 * 250 * kMillisecond);
  EXPECT_LT(rig.backend.clock - start, 20 * 250 * kMillisecond + kMillisecond);
  EXPECT_EQ(std::count(rig.backend.waits.begin(), rig.backend.waits.end(), TimedBackend::kForever), 0);
  // A present at each change (it comes at the start of a delay), then the
  // rest of the delay: two wakes a blink at most.
  EXPECT_LE(rig.backend.waits.size(), 40u);
  EXPECT_EQ(rig.backend.presents, 20);
}

TEST(FramePacer, AQueuedAnswerIsGivenWithoutWaitingAndOtherQueuedInputIsNoWork) {
  PacerRig rig;
  // A key waits: key polls never wait while it is there.
  rig.keys.push('a');
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(rig.keyWaiting());
  EXPECT_TRUE(rig.backend.waits.empty());
  // The program queries only the mouse (a painting loop with the button held
  // still): the key left in the queue does not keep it busy.
  for (int i = 0; i < 50; ++i) rig.queryMouse();
  EXPECT_FALSE(rig.backend.waits.empty());
  EXPECT_TRUE(AllWithoutDeadline(rig.backend.waits));
  EXPECT_EQ(rig.keys.size(), 1u);
}

// The errand's due time ends the waits of polls, of delays and of a wait for
// a key, once; an errand with nothing due leaves an idle program asleep
// without a deadline.
TEST(FramePacer, AnErrandIsCalledAtEveryPollAndItsDueTimeEndsTheWaits) {
  struct Case {
    const char* what;
    std::function<void(PacerRig&)> wait;  // waits past the due time
  };
  const Case cases[] = {
      {"polls", [](PacerRig& rig) { for (int i = 0; i < 50; ++i) rig.queryMouse(); }},
      {"a delay", [](PacerRig& rig) { rig.pacer.delay(200); }},
      {"a wait for a key",
       [](PacerRig& rig) {
         rig.backend.inputAt = rig.backend.clock + 200 * kMillisecond;
         rig.pacer.waitForKey();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacerRig rig;
    const Nanos due = rig.backend.clock + 70 * kMillisecond;
    std::vector<Nanos> calls;
    rig.pacer.setErrand([&](Nanos now) -> std::optional<Nanos> {
      calls.push_back(now);
      if (now >= due) return std::nullopt;  // done
      return due;
    });
    c.wait(rig);
    ASSERT_GE(calls.size(), 2u);
    // Called when it was due, not later, and never again with a deadline.
    const auto done = std::find_if(calls.begin(), calls.end(), [&](Nanos t) { return t >= due; });
    ASSERT_NE(done, calls.end());
    EXPECT_LT(*done - due, kMillisecond);
    const auto deadlines = std::count_if(rig.backend.waits.begin(), rig.backend.waits.end(),
                                         [](Nanos w) { return w != TimedBackend::kForever; });
    EXPECT_LE(deadlines, 2) << "the due time, and a delay's own end";
  }
  PacerRig idle;
  int calls = 0;
  idle.pacer.setErrand([&](Nanos) -> std::optional<Nanos> {
    ++calls;
    return std::nullopt;
  });
  for (int i = 0; i < 100; ++i) idle.queryMouse();
  EXPECT_EQ(calls, 100);
  EXPECT_TRUE(AllWithoutDeadline(idle.backend.waits));
}

}  // namespace
