// When the platform presents, waits and sleeps: a backend with a virtual clock
// whose presents take time, and that records every wait.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform.h"

namespace {

using namespace tesserak::platform;

class TimedBackend : public Backend {
 public:
  Nanos clock = 1'000 * kMillisecond;
  Nanos presentCost = 0;
  Nanos pumpCost = 2'000;  // 2 us
  Nanos inputAt = -1;      // a key arrives then
  Nanos mouseAt = -1;      // mouseState arrives then
  MouseState mouseState;
  int presents = 0;
  std::vector<Nanos> waits;  // requested wait lengths
  std::vector<Nanos> presentTimes;
  std::vector<std::uint8_t> shownAtOneOne;  // the pixel at (1, 1) in each present

  bool open(std::string&) override { return true; }
  void close() override {}
  Nanos now() override { return clock; }
  Nanos refreshInterval() override { return 16'666'667; }
  bool pumpEvents(InputSink& sink) override {
    clock += pumpCost;
    if (inputAt >= 0 && clock >= inputAt) {
      sink.keys.push('k');
      inputAt = -1;
      return true;
    }
    if (mouseAt >= 0 && clock >= mouseAt) {
      sink.mouse.report(mouseState);
      mouseAt = -1;
      return true;
    }
    return false;
  }
  void waitUntil(Nanos deadline) override {
    waits.push_back(deadline - clock);
    for (Nanos at : {inputAt, mouseAt}) {
      if (at >= 0 && at < deadline) deadline = std::max(clock, at);
    }
    clock = std::max(clock, deadline);
  }
  void present(const Frame& frame) override {
    ++presents;
    presentTimes.push_back(clock);
    shownAtOneOne.push_back(frame.screen.at(1, 1));
    clock += presentCost;
  }
};

struct Rig {
  TimedBackend* backend;
  std::unique_ptr<Platform> platform;
  Rig() {
    auto b = std::make_unique<TimedBackend>();
    backend = b.get();
    platform = std::make_unique<Platform>(std::move(b));
    platform->enterGraphicsMode(display::kVga, display::kVgaHi, " ");
    backend->presents = 0;
    backend->presentTimes.clear();
    backend->shownAtOneOne.clear();
  }
  Platform& p() { return *platform; }
  Nanos elapsedOf(const std::function<void()>& run) {
    const Nanos start = backend->clock;
    run();
    return backend->clock - start;
  }
};

void Fade(Platform& p) {
  for (int intensity = 31; intensity >= 0; --intensity) {
    for (int i = 0; i <= 64; ++i) {
      p.portOut(kDacWriteIndexPort, static_cast<std::uint8_t>(i));
      for (int c = 0; c < 3; ++c) p.portOut(kDacDataPort, static_cast<std::uint8_t>(intensity));
      if (i % 2 == 1) p.delay(1);
    }
  }
}

TEST(Presenting, RunOfShortDelaysKeepsItsTotalWhenPresentsTakeTime) {
  for (Nanos cost : {Nanos{0}, Nanos{800'000}, 3 * kMillisecond, 12 * kMillisecond}) {
    Rig rig;
    rig.backend->presentCost = cost;
    const Nanos t = rig.elapsedOf([&] { Fade(rig.p()); });
    EXPECT_GE(t, 1024 * kMillisecond) << "present cost " << cost;
    EXPECT_LE(t, 1024 * kMillisecond + cost + kMillisecond) << "present cost " << cost;
    // The colours change at every delay, but presents come once a refresh.
    EXPECT_GE(rig.backend->presents, 55) << "present cost " << cost;
    EXPECT_LE(rig.backend->presents, 63) << "present cost " << cost;
  }
  // Presents slower than a refresh (a debug build, a slow display) are made
  // as often as they can be, and the run still keeps its length.
  for (Nanos cost : {25 * kMillisecond, 60 * kMillisecond}) {
    Rig rig;
    rig.backend->presentCost = cost;
    const Nanos t = rig.elapsedOf([&] { Fade(rig.p()); });
    EXPECT_GE(t, 1024 * kMillisecond) << "present cost " << cost;
    EXPECT_LE(t, 1024 * kMillisecond + cost + kMillisecond) << "present cost " << cost;
    EXPECT_GE(rig.backend->presents, 1024 * kMillisecond / (cost + kMillisecond) - 2) << "present cost " << cost;
  }
}

TEST(Presenting, ProgramWorkBetweenDelaysDoesNotShortenTheNext) {
  Rig rig;
  rig.p().delay(10);
  rig.backend->clock += 5 * kMillisecond;  // the program draws for 5 ms
  EXPECT_GE(rig.elapsedOf([&] { rig.p().delay(10); }), 10 * kMillisecond);
  // Much later, a delay starts its own timeline.
  rig.backend->clock += 500 * kMillisecond;
  const Nanos t = rig.elapsedOf([&] { rig.p().delay(66); });
  EXPECT_GE(t, 66 * kMillisecond);
  EXPECT_LT(t, 67 * kMillisecond);
}

TEST(Presenting, PollBeforeADelayAddsNoTime) {
  Rig rig;
  // Polls with something changing in between never wait.
  for (int i = 0; i < 20; ++i) {
    rig.p().plotPixel(i, 0, 15);
    rig.p().keyWaiting();
  }
  EXPECT_TRUE(rig.backend->waits.empty());
  // Alternating polls and delays (as a blinking cursor does) wait only in the delays.
  const Nanos t = rig.elapsedOf([&] {
    for (int i = 0; i < 10; ++i) {
      rig.p().keyWaiting();
      rig.p().delay(83);
    }
  });
  EXPECT_GE(t, 830 * kMillisecond);
  EXPECT_LT(t, 831 * kMillisecond);
}

TEST(Presenting, SpinningPollsWaitForInputAndWakeWhenItArrives) {
  Rig rig;
  std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
  // An idle program polling without pause soon waits inside its polls.
  for (int i = 0; i < 10; ++i) rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
  ASSERT_FALSE(rig.backend->waits.empty());
  EXPECT_LE(rig.backend->waits.size(), 7u);
  // A key 5 ms into a wait ends it then, and the next poll sees it.
  rig.backend->inputAt = rig.backend->clock + 5 * kMillisecond;
  const Nanos t = rig.elapsedOf([&] {
    while (!rig.p().keyWaiting()) {
    }
  });
  EXPECT_GE(t, 5 * kMillisecond);
  EXPECT_LT(t, 6 * kMillisecond);
  EXPECT_EQ(rig.p().readKey(), 'k');
}

TEST(Presenting, PresentsOnlyChangesAtMostOncePerRefresh) {
  Rig rig;
  // Nothing changes: idle polls for a second present nothing.
  const Nanos end = rig.backend->clock + 1'000 * kMillisecond;
  while (rig.backend->clock < end) rig.p().keyWaiting();
  EXPECT_EQ(rig.backend->presents, 0);
  // Drawing before every poll for a second: about 60 presents, not thousands.
  const Nanos end2 = rig.backend->clock + 1'000 * kMillisecond;
  int polls = 0;
  while (rig.backend->clock < end2) {
    rig.p().plotPixel(0, 5, (polls & 1) != 0 ? 4 : 2);  // a real change every time
    rig.p().keyWaiting();
    ++polls;
  }
  EXPECT_GT(polls, 1000);
  EXPECT_GE(rig.backend->presents, 59);
  EXPECT_LE(rig.backend->presents, 61);
  // The last change is not lost: a spinning program gets it presented.
  rig.p().plotPixel(0, 0, 4);
  const int before = rig.backend->presents;
  for (int i = 0; i < 20; ++i) rig.p().keyWaiting();
  EXPECT_EQ(rig.backend->presents, before + 1);
}

TEST(Presenting, FirstPictureIsShownAtTheFirstPoll) {
  Rig rig;  // entering graphics mode has just presented the cleared screen
  rig.p().plotPixel(3, 3, 9);
  rig.p().keyWaiting();
  EXPECT_EQ(rig.backend->presents, 1);
  EXPECT_TRUE(rig.backend->waits.empty());
}

TEST(Presenting, LateWakesDoNotStretchTheRefreshInterval) {
  Rig rig;
  rig.backend->pumpCost = 250'000;  // every poll, and so every present, comes 0.25 ms late
  const Nanos end = rig.backend->clock + 10'000 * kMillisecond;
  int polls = 0;
  while (rig.backend->clock < end) {
    rig.p().plotPixel(0, 5, (++polls & 1) != 0 ? 4 : 2);
    rig.p().keyWaiting();
  }
  EXPECT_GE(rig.backend->presents, 598);
  EXPECT_LE(rig.backend->presents, 601);
  for (std::size_t i = 1; i < rig.backend->presentTimes.size(); ++i) {
    ASSERT_GE(rig.backend->presentTimes[i] - rig.backend->presentTimes[i - 1], 16 * kMillisecond);
  }
}

TEST(Presenting, InputThatEndsAWaitIsReadWithoutWaitingAgain) {
  Rig rig;
  std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
  for (int i = 0; i < 10; ++i) rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
  ASSERT_FALSE(rig.backend->waits.empty());
  // A press ends the next wait; the polls after it, as a painting loop makes
  // them with the button held still, go on without waiting.
  rig.backend->mouseState = {1, 100, 100};
  rig.backend->mouseAt = rig.backend->clock + 5 * kMillisecond;
  rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
  ASSERT_EQ(bx, 1);
  const std::size_t waits = rig.backend->waits.size();
  const Nanos t = rig.elapsedOf([&] {
    for (int i = 0; i < 3; ++i) rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
  });
  EXPECT_EQ(rig.backend->waits.size(), waits);
  EXPECT_LT(t, kMillisecond);
  EXPECT_EQ(bx, 1);
}

TEST(Presenting, InputArrivingWhenAPresentIsDueIsAnsweredInThatPresent) {
  for (Nanos early : {Nanos{0}, Nanos{300'000}, 4 * kMillisecond}) {
    Rig rig;
    std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
    rig.p().plotPixel(5, 5, 2);
    rig.p().flush();
    const Nanos due = rig.backend->presentTimes.back() + rig.backend->refreshInterval();
    rig.p().plotPixel(6, 6, 2);  // a change waiting for its present
    // A press arrives at (or shortly before) the present's due time; the
    // program answers it by drawing at (1, 1).
    rig.backend->mouseState = {1, 10, 10};
    rig.backend->mouseAt = due - early;
    do {
      rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
    } while (bx != 1);
    rig.p().plotPixel(1, 1, 14);
    // The program polls on, as a painting loop does, until the next present.
    const std::size_t before = rig.backend->presentTimes.size();
    for (int i = 0; i < 100 && rig.backend->presentTimes.size() == before; ++i) {
      rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
    }
    ASSERT_GT(rig.backend->presentTimes.size(), before) << "early " << early;
    EXPECT_EQ(rig.backend->shownAtOneOne[before - 1], 0) << "early " << early;
    EXPECT_EQ(rig.backend->shownAtOneOne[before], 14) << "early " << early;
    EXPECT_LT(rig.backend->presentTimes[before] - due, kMillisecond) << "early " << early;
  }
}

}  // namespace
