// The main loop on the virtual clock: an editor left alone sleeps until input
// comes, with no deadline, and takes each input with one pump.
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

TEST(MainLoop, SleepsWithoutADeadlineUntilInputAndPumpsOncePerInput) {
  EditorRun run;
  const platform::HeadlessBackend& backend = run.host.script();
  int pumps = 0, waits = 0, waitsWithoutDeadline = 0;
  auto& s = run.script();
  s.wait(500).call([&] {
    pumps = backend.pumps();
    waits = backend.waits();
    waitsWithoutDeadline = backend.waitsWithoutDeadline();
  });
  // Five moves over the backdrop, a minute apart; each shows the pointer
  // somewhere else, presented when a refresh has passed.
  for (int i = 0; i < 5; ++i) s.wait(60'000).move(620, 100 + 50 * i);
  s.wait(60'000).call([&] {
    // Each step (the moves and this one) woke one wait and was pumped once.
    EXPECT_EQ(backend.pumps() - pumps, 6);
    EXPECT_EQ(backend.waitsWithoutDeadline() - waitsWithoutDeadline, 6);
    // At most one wait a move had a deadline: the pointer's present.
    EXPECT_LE(backend.waits() - waits, 6 + 5);
  });
  s.wait(100).key(27);
  EXPECT_EQ(run.run(), 0);
}

}  // namespace
}  // namespace tesserak::testing
