// The text input line: what it returns for each way of ending it, Backspace,
// the discarded Ctrl+A, two-byte keys, masked mode, and the cursor's blink.
#include "toolkit/input_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"
#include "toolkit/primitives.h"

namespace tesserak::toolkit {
namespace {

namespace key = platform::key;
using testing::HeadlessPlatform;

constexpr int kX = 165, kY = 77;  // the file name bar

// A typed sequence: printable bytes as themselves; '<' Backspace, '>' Enter,
// '|' Tab, '!' Esc, '^' Ctrl+A, '{' the Left arrow.
void TypeKeys(platform::HeadlessBackend& s, const std::string& keys) {
  for (char c : keys) {
    switch (c) {
      case '<': s.key(key::kBackspace); break;
      case '>': s.key(key::kEnter); break;
      case '|': s.key(key::kTab); break;
      case '!': s.key(key::kEsc); break;
      case '^': s.key(1); break;
      case '{': s.extendedKey(key::kLeft); break;
      default: s.key(static_cast<std::uint8_t>(c)); break;
    }
    s.wait(30);
  }
}

struct Line {
  std::string result;
  std::vector<int> keysLeft;
};

Line TypeInto(HeadlessPlatform& hp, const std::string& keys, int maxLength, int masked) {
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  TextField(p, 160, 71, 400, 16, "");
  TypeKeys(hp.script(), keys);
  Line line{InputLine(p, kX, kY, maxLength, masked), {}};
  p.delay(100);  // anything still scripted arrives
  while (p.keyWaiting()) line.keysLeft.push_back(p.readKey());
  return line;
}

TEST(InputLine, ResultsForEachWayOfEndingIt) {
  struct Case {
    const char* name;
    std::string keys;
    int maxLength, masked;
    std::string result;
    std::vector<int> keysLeft;
  };
  const std::string esc = kEscMarker;
  const std::vector<Case> cases = {
      {"Enter", "abc>", 49, 0, "abc", {}},
      {"Tab", "abc|x", 49, 0, "abc", {'x'}},
      {"Esc after text", "abc!", 49, 0, esc, {}},
      {"Enter on an empty line", ">", 49, 0, "", {}},
      {"Tab on an empty line", "|", 49, 0, "", {}},
      {"Esc on an empty line", "!", 49, 0, esc, {}},
      {"full line returns at once", "abcdefghijklm>", 12, 0, "abcdefghijkl", {'m', 13}},
      {"terminator one short of full", "abcdefghijk>", 12, 0, "abcdefghijk", {}},
      {"one character line", "ab", 1, 0, "a", {'b'}},
      {"Backspace on an empty line", "<<ab>", 49, 0, "ab", {}},
      {"Backspace after two letters", "ab<>", 49, 0, "a", {}},
      {"Backspace to empty and on", "abc<<<<d>", 49, 0, "d", {}},
      {"Backspace never ends a line", "a<<bc", 2, 0, "bc", {}},
      {"filled again after Backspace", "ab<cd", 3, 0, "acd", {}},
      {"Ctrl+A is discarded", "^a^>", 49, 0, "a", {}},
      {"Ctrl+A does not fill a slot", "a^b", 2, 0, "ab", {}},
      {"an arrow adds 0 and its scan code", "{x>", 49, 0, std::string("\0Kx", 3), {}},
      {"an arrow at the end of a full line", "a{", 2, 0, std::string("a\0", 2), {'K'}},
      {"masked", "abc<>", 49, 1, "ab", {}},
      {"masked Esc", "ab!", 49, 1, esc, {}},
      {"other masked values show the text", "ab>", 49, 2, "ab", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform hp;
    const Line line = TypeInto(hp, c.keys, c.maxLength, c.masked);
    EXPECT_EQ(line.result, c.result);
    EXPECT_EQ(line.keysLeft, c.keysLeft);
  }
}

// The line's cells after the input: cell k (from 1) shows shown[k - 1] in
// black on light grey, and every other pixel of the field's row of cells is
// light grey (the cursor is always hidden when a key is handled).
void ExpectCells(const HeadlessPlatform& hp, const std::string& shown) {
  for (std::size_t k = 0; k < shown.size(); ++k) {
    EXPECT_TRUE(hp.cellShows(kX + 8 * static_cast<int>(k), kY, static_cast<std::uint8_t>(shown[k]), 0, 7))
        << "cell " << k + 1;
  }
  const int end = kX + 8 * static_cast<int>(shown.size());
  EXPECT_TRUE(hp.allOf(end, kY, 555, kY + 7, 7)) << "nothing after the text";
  EXPECT_TRUE(hp.allOf(kX - 2, kY - 1, 555, kY - 1, 7));
  EXPECT_TRUE(hp.allOf(kX - 2, kY + 8, 555, kY + 8, 7));
  EXPECT_TRUE(hp.allOf(kX - 2, kY, kX - 1, kY + 7, 7));
}

TEST(InputLine, WhatTheLineShows) {
  struct Case {
    const char* name;
    std::string keys;
    int masked;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"typed text", "Ab_9>", 0, "Ab_9"},
      {"Backspace blanks the last cell", "ab<>", 0, "a"},
      {"Backspace everything", "xyz<<<>", 0, ""},
      {"Esc leaves the text drawn", "abc!", 0, "abc"},
      {"the arrow's 0 is blank", "{x>", 0, std::string("\0Kx", 3)},
      {"masked: one star a character", "abc<>", 1, "**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform hp;
    TypeInto(hp, c.keys, 49, c.masked);
    ExpectCells(hp, c.shown);
    EXPECT_EQ(hp.platform().textFont(), 0);
  }
}

TEST(InputLine, CursorBlinksShownFor83AndHiddenFor100Milliseconds) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  TextField(p, 160, 71, 400, 16, "");
  std::vector<int> delays;
  p.onDelay = [&](std::uint16_t ms) { delays.push_back(ms); };

  // A pixel of the underscore, in the cursor's place one pixel right of the cell.
  const auto& underscore = platform::Font8x8()['_'];
  int row = 7;
  while (row > 0 && underscore[static_cast<std::size_t>(row)] == 0) --row;
  int column = 0;
  while (!(underscore[static_cast<std::size_t>(row)] & (0x80 >> column))) ++column;
  auto cursorPixel = [&](int slot) { return hp.pixel(kX + 8 * slot - 7 + column, kY + row); };

  std::vector<std::pair<int, int>> samples;  // (ms, colour) of the first slot's cursor
  auto sample = [&](int ms) {
    hp.script().waitNanos(ms * platform::kMillisecond - hp.script().scriptCursor());
    hp.script().call([&, ms] { samples.emplace_back(ms, cursorPixel(1)); });
  };
  // Script steps must come in time order.
  for (int ms : {1, 82, 84, 182, 184, 265, 267, 365, 367}) sample(ms);
  hp.script().waitNanos(400 * platform::kMillisecond - hp.script().scriptCursor()).key('a');
  sample(448);
  hp.script().waitNanos(1400 * platform::kMillisecond - hp.script().scriptCursor()).key(key::kEnter);

  EXPECT_EQ(InputLine(p, kX, kY, 49, 0), "a");
  const std::vector<std::pair<int, int>> want = {{1, 0},   {82, 0},  {84, 7},  {182, 7}, {184, 0},
                                                 {265, 0}, {267, 7}, {365, 7}, {367, 0}, {448, 0}};
  EXPECT_EQ(samples, want);
  // The key typed at 400 ms is handled once the cursor's 83 ms end at 449 ms;
  // the second slot then blinks until Enter at 1400 ms.
  ASSERT_GE(delays.size(), 6u);
  EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 6),
            (std::vector<int>{83, 100, 83, 100, 83, 83}));
  for (std::size_t i = 5; i < delays.size(); ++i) EXPECT_EQ(delays[i], i % 2 == 1 ? 83 : 100) << i;
  EXPECT_NEAR(hp.nowMs(), 1400.0, 100.0);
  EXPECT_EQ(cursorPixel(2), 7);
}

TEST(InputLine, KeysAlreadyWaitingAreTakenWithoutBlinking) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  platform::Platform& p = hp.platform();
  TextField(p, 160, 71, 400, 16, "");
  int delays = 0;
  p.onDelay = [&](std::uint16_t) { ++delays; };
  hp.script().type("name.tes").key(key::kEnter);
  EXPECT_EQ(InputLine(p, kX, kY, 49, 0), "name.tes");
  EXPECT_EQ(delays, 0);
  EXPECT_LT(hp.nowMs(), 5.0);
  ExpectCells(hp, "name.tes");
}

}  // namespace
}  // namespace tesserak::toolkit
