// Text from outside made valid UTF-8 for display.
#include <gtest/gtest.h>

#include <string>

#include "codepage/codepage.h"

namespace {

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEveryOtherByte) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain.tes", "plain.tes"},
      {"gr\xC3\xBCn \xE2\x80\x94 \xF0\x9F\x98\x80", "gr\xC3\xBCn \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"gr\xFCn", "gr" + kReplacement + "n"},                          // Latin-1
      {"\x80x", kReplacement + "x"},                                   // a lone continuation byte
      {"a\xE2\x80", "a" + kReplacement + kReplacement},                // cut short at the end
      {"\xC0\xAF", kReplacement + kReplacement},                       // overlong
      {"\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},    // overlong
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},    // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
      {"\xF5\x80", kReplacement + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(tesserak::codepage::ValidUtf8(c.in), c.out) << c.in;
}

// Typed text keeps the characters code page 437 has and drops the rest,
// malformed sequences with them.
TEST(Utf8ToCp437, KeepsCodePageCharactersAndDropsMalformedSequences) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"gr\xC3\xBCn \xE2\x88\x9E", "gr\x81n \xEC"},  // ü and the infinity sign
      {"\xE2\x80\x94x", "x"},                     // an em dash has no code page 437 form
      {"\xC1\x81", ""},                            // overlong 'A'
      {"\xE0\x81\x81" "b", "b"},                  // overlong 'A'
      {"a\xE2\x88", "a"},                          // cut short
      {"\x80\xFFz", "z"},                          // a lone continuation byte, a byte never used
  };
  for (const Case& c : cases) EXPECT_EQ(tesserak::codepage::Utf8ToCp437(c.in), c.out) << c.in;
}

}  // namespace
