// Graphics start-up: display detection, driver and font registration, entering
// graphics mode, and the console messages of each failure.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "toolkit/primitives.h"

namespace tesserak::toolkit {
namespace {

using platform::HeadlessBackend;
using platform::Platform;
using testing::HeadlessPlatform;

struct Outcome {
  bool started;
  std::string console;
  std::string inputLeft;  // what StartGraphics left unread of the console input
  bool inGraphics;
};

// Runs StartGraphics on a fresh platform with the given settings and gathers what can be seen from
// outside. The platform is gone on return, so tests that need its error text build their own.
Outcome Start(Platform::Options pc) {
  HeadlessPlatform hp({}, pc);
  std::ostringstream console;
  std::istringstream input("\nafter enter\n");
  const bool started = StartGraphics(hp.platform(), console, input);
  std::string left;
  // The input's first line is empty and its second is not, so an empty result means nothing was
  // read, while "after enter" would mean that the Enter had been consumed.
  std::getline(input, left);
  return {started, console.str(), left, hp.platform().inGraphicsMode()};
}

TEST(StartGraphics, EntersVgaModeDirectlyOrInsteadOfEga) {
  struct Case {
    std::int16_t driver, mode;
  };
  // Driver 9 with mode 2 is used as detected. Drivers 3 and 4 are the EGA ones, and their modes 1
  // and 0 must not keep the start from succeeding.
  for (const Case& c : {Case{9, 2}, Case{3, 1}, Case{4, 0}}) {
    SCOPED_TRACE(::testing::Message() << "detected driver " << c.driver << " mode " << c.mode);
    Platform::Options pc;
    pc.detectedDriver = c.driver;
    pc.detectedMode = c.mode;
    const Outcome o = Start(pc);
    EXPECT_TRUE(o.started);
    EXPECT_TRUE(o.inGraphics);
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(o.inputLeft, "") << "nothing read from the console";
  }
}

TEST(StartGraphics, OtherDisplaysAreUsedUnchangedAndFailToEnter) {
  Platform::Options pc;
  pc.detectedDriver = 1;  // CGA
  pc.detectedMode = 4;
  const Outcome o = Start(pc);
  // A failure here shows that the detected driver was kept: had VGA been put in its place, as for
  // EGA, the start would have succeeded.
  EXPECT_FALSE(o.started);
  EXPECT_FALSE(o.inGraphics);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix; the error text after it is left open.
  EXPECT_EQ(o.console.rfind("Error entering graphics mode: ", 0), 0u) << o.console;
}

TEST(StartGraphics, DriverFailureHasNoBlankAfterTheColonAndWaitsForEnter) {
  Platform::Options pc;
  pc.refuseDriver = true;
  pc.refuseSmallFont = true;  // not reached: the driver failure stops first
  HeadlessPlatform hp({}, pc);
  std::ostringstream console;
  std::istringstream input("\nafter enter\n");
  EXPECT_FALSE(StartGraphics(hp.platform(), console, input));
  // Reads the error after the run, so the expected message is built from the same text that
  // StartGraphics had at hand.
  const std::string text = hp.platform().errorText(hp.platform().lastError());
  EXPECT_EQ(console.str(), "Error registering driver:" + text + "\n");
  // Without this, a text that itself began with a blank would satisfy the comparison above and
  // still show a blank after the colon.
  EXPECT_NE(text.front(), ' ');
  EXPECT_EQ(text.find("font"), std::string::npos) << "fonts were not registered after the failure";
  std::string left;
  std::getline(input, left);
  EXPECT_EQ(left, "after enter") << "exactly one line (the Enter) was read";
  EXPECT_FALSE(hp.platform().inGraphicsMode());
}

TEST(StartGraphics, FontFailureHasABlankAndDoesNotWait) {
  struct Case {
    bool small, gothic;
    const char* lastNamed;  // the font whose failure the message tells
  };
  // The single failures show that each result is checked; the double one fixes which of the two is
  // told.
  for (const Case& c :
       {Case{true, false, "small"}, Case{false, true, "gothic"}, Case{true, true, "gothic"}}) {
    SCOPED_TRACE(::testing::Message() << "small fails " << c.small << ", gothic fails " << c.gothic);
    Platform::Options pc;
    pc.refuseSmallFont = c.small;
    pc.refuseGothicFont = c.gothic;
    const Outcome o = Start(pc);
    EXPECT_FALSE(o.started);
    EXPECT_FALSE(o.inGraphics);
    EXPECT_EQ(o.console.rfind("Error registering font: ", 0), 0u) << o.console;
    EXPECT_EQ(o.console.find('\n'), o.console.size() - 1) << "one line";
    // Both fonts are registered before either result is looked at, so when
    // both fail the message tells the gothic font's failure.
    EXPECT_NE(o.console.find(c.lastNamed), std::string::npos) << o.console;
    EXPECT_EQ(o.inputLeft, "") << "nothing read from the console";
  }
}

TEST(StartGraphics, GraphicsModeFailureIsToldWithTheErrorText) {
  HeadlessBackend::Options options;
  options.failOpen = true;
  options.failReason = "cannot open display :99";
  HeadlessPlatform hp(options);
  std::ostringstream console;
  std::istringstream input("\n");
  EXPECT_FALSE(StartGraphics(hp.platform(), console, input));
  const std::string text = hp.platform().errorText(hp.platform().lastError());
  // The backend's own reason must come through the platform's error text, since that text is all
  // the console message adds to its fixed opening.
  EXPECT_NE(text.find("cannot open display :99"), std::string::npos) << text;
  EXPECT_EQ(console.str(), "Error entering graphics mode: " + text + "\n");
  EXPECT_FALSE(hp.platform().inGraphicsMode());
}

}  // namespace
}  // namespace tesserak::toolkit
