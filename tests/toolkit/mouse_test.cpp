// Mouse services: the driver call, the pointer counter, the waits for a
// release and the timed wait for a click or a key.
#include "toolkit/mouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace tesserak::toolkit {
namespace {

using platform::MouseState;
using testing::HeadlessPlatform;
namespace button = platform::mouse_button;

// One driver call with request 3. Each call takes the oldest state still waiting in the driver, so
// a single Query may return a state older than the newest one.
MouseRegisters Query(platform::Platform& p) {
  MouseRegisters regs;
  regs.request = 3;
  MouseCall(p, regs);
  return regs;
}

// Lets the program see every state reported so far, as its main loop would.
void Settle(platform::Platform& p) {
  // The first query is made without asking, because the call itself polls for input; statesWaiting
  // sees just what has already reached the driver.
  Query(p);
  while (p.mouse().statesWaiting()) Query(p);
}

TEST(MouseCall, FunctionThreeGivesButtonsAndPosition) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  hp.script().move(203, 151).press(button::kRight).wait(10).move(700, -5);
  platform::Platform& p = hp.platform();
  Settle(p);
  // Nothing is waiting after Settle, so this query repeats the last state: the right button, value
  // 2, down at 203,151. The second move is not due until 10 ms.
  MouseRegisters regs = Query(p);
  EXPECT_EQ(regs.buttons, 2);
  EXPECT_EQ(regs.x, 203);
  EXPECT_EQ(regs.y, 151);
  p.delay(20);
  Settle(p);
  regs = Query(p);
  EXPECT_EQ(regs.x, 639) << "positions stay on the screen";
  EXPECT_EQ(regs.y, 0);
}

// The table fits a counter that starts at -1, goes up with each show but not above 0, goes down
// with each hide, and means visible at 0. For "shhs" it runs 0, -1, -2, -1, which is hidden; one
// more show brings it back to 0. Because extra shows are not saved up, "sssh" is hidden after a
// single hide.
TEST(PointerCounter, ShowNeverAboveZeroAndOneHideHides) {
  struct Case {
    const char* steps;  // s = ShowMouse, h = HideMouse, from the driver's start (hidden)
    bool visible;
  };
  const std::vector<Case> cases = {
      {"", false},   {"s", true},   {"sss", true},  {"sssh", false}, {"ssshs", true},
      {"hs", false}, {"hss", true}, {"shh", false}, {"shhs", false}, {"shhss", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    HeadlessPlatform hp;
    hp.enterGraphics();
    // Both functions take the platform alone, so the letter picks which of them is called.
    for (const char* s = c.steps; *s; ++s) (*s == 's' ? ShowMouse : HideMouse)(hp.platform());
    EXPECT_EQ(hp.platform().mouse().visible(), c.visible);
    EXPECT_LE(hp.platform().mouse().counter(), 0);
  }
}

struct ReleaseCase {
  const char* name;
  std::function<void(platform::HeadlessBackend&)> script;  // at time 0, settled before the wait
  std::function<void(platform::HeadlessBackend&)> later;   // from 300 ms on
  bool left;                                               // WaitLeftRelease, else WaitRightRelease
  bool result;
  // Time on the virtual clock at which the wait returns; 0 stands for returning at once, whenever
  // it was entered.
  double endsAtMs;
};

// A wait returns true only if its own button was down with no other, and then as soon as that
// state changes in any way. Adding a second button at 300 ms therefore ends it just as a release
// does. With nothing held, the other button held or both held, it returns false without waiting.
TEST(WaitRelease, ReturnsWhenTheButtonHeldAloneChanges) {
  auto none = [](platform::HeadlessBackend&) {};
  auto pressLeft = [](platform::HeadlessBackend& s) { s.press(button::kLeft); };
  auto pressRight = [](platform::HeadlessBackend& s) { s.press(button::kRight); };
  auto pressBoth = [](platform::HeadlessBackend& s) { s.press(button::kLeft).press(button::kRight); };
  auto releaseLeft = [](platform::HeadlessBackend& s) { s.release(button::kLeft); };
  auto releaseRight = [](platform::HeadlessBackend& s) { s.release(button::kRight); };
  const std::vector<ReleaseCase> cases = {
      {"nothing held, left", none, none, true, false, 0},
      {"nothing held, right", none, none, false, false, 0},
      {"left held, left", pressLeft, releaseLeft, true, true, 300},
      {"left held, right", pressLeft, releaseLeft, false, false, 0},
      {"right held, right", pressRight, releaseRight, false, true, 300},
      {"right held, left", pressRight, releaseRight, true, false, 0},
      {"both held, left", pressBoth, releaseLeft, true, false, 0},
      {"both held, right", pressBoth, releaseRight, false, false, 0},
      {"left, then right added", pressLeft, pressRight, true, true, 300},
      {"right, then left added", pressRight, pressLeft, false, true, 300},
      {"left, then the middle added", pressLeft,
       [](platform::HeadlessBackend& s) { s.press(button::kMiddle); }, true, true, 300},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    hp.script().move(100, 100);
    c.script(hp.script());
    hp.script().wait(300);
    c.later(hp.script());
    hp.script().wait(100).key('z');  // something left in the script
    // The move comes before the press in the driver's queue. Unless both are taken here, the
    // wait's first query could return the move with no button down and end at once.
    Settle(p);
    const double start = hp.nowMs();
    EXPECT_EQ(c.left ? WaitLeftRelease(p) : WaitRightRelease(p), c.result);
    // For a wait that lasts, start cancels out and the expected time is endsAtMs itself, 300. For
    // the others it is the time of entry.
    EXPECT_NEAR(hp.nowMs(), start + (c.endsAtMs > 0 ? c.endsAtMs - start : 0), 1.0);
  }
}

// The wait is made of steps of 100 ms, so 33 gives 33 delays and 3300 ms. Zero and negative counts
// make no delay, yet the pointer is still shown.
TEST(WaitClickOrKey, TimesOutAfterNTenthsWithThePointerShown) {
  for (int n : {5, 33, 0, -2}) {
    SCOPED_TRACE(n);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    std::vector<int> delays;
    p.onDelay = [&](std::uint16_t ms) { delays.push_back(ms); };
    EXPECT_FALSE(p.mouse().visible());
    WaitClickOrKey(p, n);
    EXPECT_TRUE(p.mouse().visible());
    // Clamped before the cast below, where -2 would become an enormous vector length.
    const int steps = std::max(n, 0);
    EXPECT_EQ(delays, std::vector<int>(static_cast<std::size_t>(steps), 100));
    EXPECT_NEAR(hp.nowMs(), 100.0 * steps, 1.0);
  }
}

// A key or button is noticed at the looks between steps of 100 ms, so a key at 250 ms ends the
// wait at 300. A button seen down at a look changes this: the wait then lasts until the button
// state changes, not until the next look. Pressed at 150, the button is seen at 200, and its
// release at 260 ends the wait at 260.
TEST(WaitClickOrKey, EndsEarlyOnAClickOrAKey) {
  struct Case {
    const char* name;
    std::function<void(platform::HeadlessBackend&)> script;
    bool heldOnEntry;  // the script's first state is seen before the wait
    double endsAtMs;
    std::vector<int> keysLeft;
  };
  const std::vector<Case> cases = {
      {"key", [](auto& s) { s.wait(250).key('n'); }, false, 300, {'n'}},
      {"two-byte key",
       [](auto& s) { s.wait(250).extendedKey(platform::key::kF1); },
       false,
       300,
       {0, platform::key::kF1}},
      {"entered with the left button held",
       [](auto& s) { s.press(button::kLeft).wait(420).release(button::kLeft); },
       true,
       420,
       {}},
      {"left button held across a look",
       [](auto& s) { s.wait(150).press(button::kLeft).wait(110).release(button::kLeft); },
       false,
       260,
       {}},
      {"right button held across a look",
       [](auto& s) { s.wait(150).press(button::kRight).wait(110).release(button::kRight); },
       false,
       260,
       {}},
      {"left button held and the right added",
       [](auto& s) { s.wait(150).press(button::kLeft).wait(110).press(button::kRight); },
       false,
       260,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    hp.script().move(60, 60);
    c.script(hp.script());
    hp.script().wait(10000).key('q');  // a late key, never reached
    if (c.heldOnEntry) {
      // Takes the move and the press first, so that the wait meets the button already down. The
      // other cases enter with their first state still unread.
      Settle(p);
    }
    // The limit of 3300 ms lies far beyond every expected end, so a wait that misses its event
    // fails the time check.
    WaitClickOrKey(p, 33);
    EXPECT_NEAR(hp.nowMs(), c.endsAtMs, 1.0);
    EXPECT_TRUE(p.mouse().visible());
    std::vector<int> keys;
    while (p.keyWaiting()) keys.push_back(p.readKey());
    EXPECT_EQ(keys, c.keysLeft) << "a waiting key is left for the caller";
  }
}

// Nine reports leave six states. The first three shrink to 3,3, the press, the drag and the
// release all stay, and 300,200 gives way to 310,210. Dropping a state with a button down would
// lose clicks or bend a drawn line, while idle positions in between matter to nobody.
TEST(MouseDriver, KeepsEveryStateWithButtonsAndOnlyTheLastIdleMotion) {
  platform::MouseDriver driver;
  driver.report({0, 1, 1});
  driver.report({0, 2, 2});
  driver.report({0, 3, 3});  // idle motion: only the newest position matters
  driver.report({1, 3, 3});
  driver.report({1, 4, 5});  // a drag is kept at every position
  driver.report({1, 6, 7});
  // No button is down here either, but the state ends a press. Later motion must not overwrite it,
  // or the program would see the release at the wrong place.
  driver.report({0, 6, 7});  // the release keeps its position ...
  driver.report({0, 300, 200});
  driver.report({0, 310, 210});  // ... and later idle motion only replaces motion
  const std::vector<MouseState> want = {{0, 3, 3}, {1, 3, 3}, {1, 4, 5}, {1, 6, 7}, {0, 6, 7}, {0, 310, 210}};
  for (const MouseState& s : want) {
    EXPECT_EQ(driver.query(), s);
  }
  EXPECT_FALSE(driver.statesWaiting());
  // An empty queue repeats the last state, so a program that polls faster than the mouse reports
  // keeps its position.
  EXPECT_EQ(driver.query(), (MouseState{0, 310, 210}));
  EXPECT_EQ(driver.latest(), (MouseState{0, 310, 210}));
}

}  // namespace
}  // namespace tesserak::toolkit
