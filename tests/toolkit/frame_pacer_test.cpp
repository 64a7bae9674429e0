// The frame pacer on a virtual clock: when polls wait, how often presents
// come, how delays keep their time.
#include <gtest/gtest.h>

#include <functional>

#include "platform/frame_pacer.h"
#include "tests/toolkit/timed_backend.h"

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
    pacer.poll();
    return !keys.empty();
  }
  MouseState queryMouse() {
    pacer.poll();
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
  // Nothing changes: idle polls for a second present nothing.
  const Nanos end = rig.backend.clock + 1'000 * kMillisecond;
  while (rig.backend.clock < end) rig.keyWaiting();
  EXPECT_EQ(rig.backend.presents, 0);
  // Drawing before every poll for a second: about 60 presents, not thousands.
  const Nanos end2 = rig.backend.clock + 1'000 * kMillisecond;
  int polls = 0;
  while (rig.backend.clock < end2) {
    rig.draw(0, 5, (polls & 1) != 0 ? 4 : 2);  // a real change every time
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
  rig.backend.pumpCost = 250'000;  // every poll, and so every present, comes 0.25 ms late
  const Nanos end = rig.backend.clock + 10'000 * kMillisecond;
  int polls = 0;
  while (rig.backend.clock < end) {
    rig.draw(0, 5, (++polls & 1) != 0 ? 4 : 2);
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
