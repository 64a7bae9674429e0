// Keys through the queue, delays on the virtual clock, Pause, and a request
// to end arriving in any of the waits.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "toolkit/primitives.h"

namespace tesserak::toolkit {
namespace {

namespace key = platform::key;
using platform::TerminateRequest;
using testing::HeadlessPlatform;

// Drains the queue until keyWaiting first reports none. Each entry is one code, so a key without a
// character gives two entries: 0, then its scan code. A key scripted for later is not waited for;
// the caller has to move the clock past it first.
std::vector<int> ReadAll(platform::Platform& p) {
  std::vector<int> codes;
  while (p.keyWaiting()) codes.push_back(p.readKey());
  return codes;
}

// All the keys are due at time 0, so one drain has to return them in script order. The 36 expected
// codes are 7 single ones, then 14 pairs of 0 and a scan code, then the letter 0xE1.
TEST(Keys, CodesInOrderWithTwoBytesForKeysWithoutACharacter) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  // The hex escape ends at Z, which is no hex digit, so type receives three characters: a, code 1
  // and Z.
  hp.script().type("a\x01Z").key(key::kEnter).key(key::kBackspace).key(key::kTab).key(key::kEsc);
  for (std::uint8_t scan :
       {key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd, key::kPageUp, key::kPageDown,
        key::kInsert, key::kDelete, key::kF1, key::kF10, key::kF11, key::kF12})
    hp.script().extendedKey(scan);
  hp.script().key(0xE1);  // a code page 437 letter
  // 0xE1 has its top bit set and must still come out as 225. A trip through a signed char would
  // turn it into a negative number.
  const std::vector<int> want = {'a', 1, 'Z', 13, 8,  9, 27, 0, 72, 0, 80, 0, 75, 0, 77,  0, 71,  0,
                                 79,  0, 73,  0,  81, 0, 82, 0, 83, 0, 59, 0, 68, 0, 133, 0, 134, 0xE1};
  EXPECT_EQ(ReadAll(hp.platform()), want);
}

// Finds the capacity by filling the queue, then offers a two-byte key with no slot free, with one
// free and with two free. A reader that met a 0 without its scan code would take the next key's
// code for it, so the pair has to go in together.
TEST(Keys, AFullQueueKeepsAKeyWithoutACharacterWholeOrNotAtAll) {
  platform::KeyQueue queue;
  // A full queue shows itself by a push that leaves the size as it was. The limit of 5000 just
  // ends the loop if no push is ever refused.
  while (queue.size() < 5000) {
    const std::size_t before = queue.size();
    queue.push('a');
    if (queue.size() == before) break;
  }
  const std::size_t full = queue.size();
  queue.pushExtended(key::kLeft);
  EXPECT_EQ(queue.size(), full);
  queue.pop();
  queue.pushExtended(key::kLeft);
  // One pop has freed one slot and the pair needs two, so the push changes nothing.
  EXPECT_EQ(queue.size(), full - 1) << "no lone 0 without its scan code";
  queue.pop();
  queue.pushExtended(key::kLeft);
  EXPECT_EQ(queue.size(), full);
  std::vector<int> tail;
  while (!queue.empty()) tail.push_back(queue.pop());
  // After the second pop the pair fits exactly. It stands behind the remaining letters, 0 first,
  // which is the order readKey depends on.
  EXPECT_EQ(std::vector<int>(tail.end() - 3, tail.end()), (std::vector<int>{'a', 0, key::kLeft}));
}

// The single arrow at 500 ms serves both halves of the test: readKey has to wait for its 0, and
// the scan code then stays queued for the tests of keyWaiting.
TEST(Keys, WaitingLeavesTheKeyAndReadingWaitsForOne) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  hp.script().wait(500).extendedKey(key::kLeft);
  EXPECT_FALSE(p.keyWaiting());
  EXPECT_EQ(p.readKey(), 0);
  EXPECT_GE(hp.nowMs(), 500.0);
  // The upper bound leaves the wait 60 ms to notice the key after it arrives.
  EXPECT_LT(hp.nowMs(), 560.0);
  EXPECT_TRUE(p.keyWaiting());
  EXPECT_TRUE(p.keyWaiting()) << "testing does not take the key";
  EXPECT_EQ(p.readKey(), key::kLeft);
  EXPECT_FALSE(p.keyWaiting());
}

// The first read uses up the script's one key. With nothing left that could end the second wait,
// the backend throws, so a test that reads one key too many fails at once.
TEST(Keys, ReadingWithAnExhaustedScriptFailsInsteadOfHanging) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  hp.script().key('x');
  EXPECT_EQ(hp.platform().readKey(), 'x');
  EXPECT_THROW(hp.platform().readKey(), platform::ScriptExhausted);
}

TEST(Delay, AdvancesTheVirtualClockByItsLength) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  const double start = hp.nowMs();
  p.delay(0);
  EXPECT_LT(hp.nowMs() - start, 0.1);
  p.delay(333);
  EXPECT_NEAR(hp.nowMs() - start, 333.0, 0.1);
  // The total may be off by 0.5 ms after 1024 calls, about half a microsecond a call, so rounding
  // in the single delays must not add up.
  for (int i = 0; i < 1024; ++i) p.delay(1);
  EXPECT_NEAR(hp.nowMs() - start, 333.0 + 1024.0, 0.5);
}

// Both the unbreakable and the breakable form must return without a single call to delay, for a
// negative count as well as for zero.
TEST(Pause, NothingForCountZeroOrLess) {
  for (int count : {0, -3}) {
    HeadlessPlatform hp;
    hp.enterGraphics();
    int delays = 0;
    hp.platform().onDelay = [&](std::uint16_t) { ++delays; };
    const double start = hp.nowMs();
    Pause(hp.platform(), 100, count, 0);
    Pause(hp.platform(), 100, count, 1);
    EXPECT_EQ(delays, 0);
    EXPECT_LT(hp.nowMs() - start, 0.1);
  }
}

TEST(Pause, RunsCountTimesMilliseconds) {
  for (int breakable : {0, 1}) {
    HeadlessPlatform hp;
    hp.enterGraphics();
    std::vector<int> delays;
    hp.platform().onDelay = [&](std::uint16_t ms) { delays.push_back(ms); };
    const double start = hp.nowMs();
    Pause(hp.platform(), 66, 4, breakable);
    // The pause has to be made of four delays of 66 ms, not one of 264, because keys are looked at
    // between repetitions.
    EXPECT_EQ(delays, std::vector<int>(4, 66));
    EXPECT_NEAR(hp.nowMs() - start, 264.0, 0.5);
  }
}

// Keys are looked at between repetitions of 50 ms. A key at 120 ms falls in the third, so the
// pause ends at 150; one at 10 ms ends it at 50; one already waiting ends it before the first
// delay.
TEST(Pause, BreakableEndsWhenAKeyWaitsAndKeepsTheKey) {
  struct Case {
    int keyAtMs;  // -1: already waiting
    double endsAtMs;
  };
  for (const Case& c : {Case{-1, 0.0}, Case{120, 150.0}, Case{10, 50.0}}) {
    SCOPED_TRACE(c.keyAtMs);
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    if (c.keyAtMs < 0) {
      hp.script().key('y');
      // The test for a key also brings the scripted one into the queue, so it is there before
      // Pause starts.
      EXPECT_TRUE(p.keyWaiting());
    } else {
      hp.script().wait(c.keyAtMs).key('y');
    }
    const double start = hp.nowMs();
    Pause(p, 50, 5, 1);
    EXPECT_NEAR(hp.nowMs() - start, c.endsAtMs, 0.5) << "the repetition under way ends first";
    EXPECT_EQ(ReadAll(p), std::vector<int>{'y'});
  }
}

// Three repetitions of 100 ms take at most one key each. Keys are lettered from a in typing order,
// so four keys typed within the first 40 ms lose a, b and c, and d is left.
TEST(Pause, UnbreakableRunsInFullAndSwallowsOneKeyPerRepetition) {
  struct Case {
    std::vector<int> keyTimesMs;
    std::vector<int> left;
  };
  const std::vector<Case> cases = {
      {{50, 150, 250}, {}},
      {{-1}, {}},                    // a key already waiting is swallowed too
      {{10, 20, 30, 40}, {'d'}},     // four keys in the first repetition: three are swallowed
      {{50, 150, 250, 310}, {'d'}},  // typed after the pause
  };
  for (const Case& c : cases) {
    HeadlessPlatform hp;
    hp.enterGraphics();
    platform::Platform& p = hp.platform();
    char letter = 'a';
    for (int t : c.keyTimesMs) {
      // Key times count from the start of the script, while waitNanos takes a gap, so the time
      // already scripted is subtracted: 150 after 50 waits 100 ms. The times in a case must
      // therefore ascend.
      if (t >= 0) hp.script().waitNanos(t * platform::kMillisecond - hp.script().scriptCursor());
      hp.script().key(static_cast<std::uint8_t>(letter++));
    }
    const double start = hp.nowMs();
    Pause(p, 100, 3, 0);
    EXPECT_NEAR(hp.nowMs() - start, 300.0, 0.5);
    // The pause ends at 300 ms and the last key comes at 310, so the clock has to pass it before
    // the queue is read.
    if (c.keyTimesMs.back() > 300) p.delay(20);
    EXPECT_EQ(ReadAll(p), c.left);
  }
}

// A request to end reaches the program's hook from every wait, at its time.
TEST(Terminate, ReachesTheHookFromEveryWait) {
  // Thrown by the hook to leave the wait from inside, since some of these waits are endless loops.
  // It carries the request out to the checks.
  struct Ended {
    TerminateRequest request;
  };
  struct Case {
    const char* what;
    std::function<void(Platform&)> wait;
  };
  const Case cases[] = {
      {"delay", [](Platform& p) { p.delay(1000); }},
      {"read key", [](Platform& p) { p.readKey(); }},
      {"key waiting", [](Platform& p) { while (!p.keyWaiting()) {} }},
      {"mouse query", [](Platform& p) {
         for (;;) {
           // The registers are set afresh on each pass, so every call asks for function 3 whatever
           // the previous call left in them.
           std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
           p.mouseInterrupt(ax, bx, cx, dx);
         }
       }},
  };
  for (const Case& c : cases) {
    for (const bool signal : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (signal ? ", signal" : ", display lost"));
      HeadlessPlatform hp;
      hp.enterGraphics();
      Platform& p = hp.platform();
      p.onTerminate = [](const TerminateRequest& r) { throw Ended{r}; };
      hp.script().wait(120);
      if (signal) {
        hp.script().terminateSignal(SIGHUP);
      } else {
        hp.script().loseDisplay();
      }
      // This key comes well after the request. A key wait that missed the request ends here and
      // reaches the failure below.
      hp.script().wait(500).key('x');
      try {
        c.wait(p);
        ADD_FAILURE() << "the wait ended without the request";
      } catch (const Ended& e) {
        EXPECT_EQ(e.request.cause, signal ? TerminateRequest::Cause::kSignal : TerminateRequest::Cause::kDisplayLost);
        EXPECT_EQ(e.request.signal, signal ? SIGHUP : 0);
        // The request must cut the wait short at 120 ms; the delay, for one, would otherwise run
        // to 1000.
        EXPECT_NEAR(hp.nowMs(), 120, 1);
      }
    }
  }
}

}  // namespace
}  // namespace tesserak::toolkit
