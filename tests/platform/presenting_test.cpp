// When the platform presents, waits and sleeps, seen from the program: the
// exit fade, the first picture, and a press answered in the present that is
// due. The frame pacer's own rules are in frame_pacer_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/timed_backend.h"

namespace {

using namespace tesserak::platform;
using tesserak::testing::TimedBackend;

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

TEST(Presenting, FirstPictureIsShownAtTheFirstPoll) {
  Rig rig;  // entering graphics mode has just presented the cleared screen
  rig.p().plotPixel(3, 3, 9);
  rig.p().keyWaiting();
  EXPECT_EQ(rig.backend->presents, 1);
  EXPECT_TRUE(rig.backend->waits.empty());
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

TEST(Presenting, AllOfTheInputThatArrivedTogetherIsAnsweredInTheDuePresent) {
  Rig rig;
  std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
  rig.p().plotPixel(5, 5, 2);
  rig.p().flush();
  const Nanos due = rig.backend->presentTimes.back() + rig.backend->refreshInterval();
  // A drag's moves, taken in together when the present is due: the program
  // paints one pixel a query, and the present shows all of them.
  rig.backend->mouseState = {1, 10, 10};
  for (int x = 11; x < 20; ++x) rig.backend->moreMouseStates.push_back({1, x, 10});
  rig.backend->mouseAt = due;
  const std::size_t before = rig.backend->presentTimes.size();
  for (int i = 0; i < 200 && rig.backend->presentTimes.size() == before; ++i) {
    rig.p().mouseInterrupt(ax = 3, bx, cx, dx);
    if (bx == 1) rig.p().plotPixel(cx, 20, 14);
  }
  ASSERT_GT(rig.backend->presentTimes.size(), before);
  EXPECT_LT(rig.backend->presentTimes[before] - due, kMillisecond);
  for (int x = 10; x < 20; ++x) EXPECT_EQ(rig.p().screen().at(x, 20), 14) << x;
  EXPECT_FALSE(rig.p().mouse().statesWaiting()) << "presented before the program took every move";
}

}  // namespace
