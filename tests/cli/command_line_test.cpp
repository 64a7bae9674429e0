// The tools' one option parser, its numbers, and how names become jobs.
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "cli/batch.h"

namespace tesserak::cli {
namespace {

// png2tes's options, as a tool's table of them.
const OptionSpec kOptions[] = {
    {"index", 0, "a number", 256}, {"scale", 0, "a number", 257}, {"fit", 0, nullptr, 258},
    {"size", 's', "a number", 's'}, kForceOption, kOutputDirOption, kQuietOption, kHelpOption, kVersionOption,
};

using Options = std::vector<std::pair<int, std::string>>;

// The option table is scanned over whole argument lists, and three results are compared: the
// problem text, the options in the order given, and the leftover names.
TEST(ParseCommandLine, OptionsGoAnywhereAndNamesKeepTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    // Each option is its table number and its value, which is "" when it takes none. Options with
    // a letter use that letter as number; --index, --scale and --fit have none and use 256 and up,
    // so they cannot collide with a character.
    Options options;
    std::vector<std::string> names;
  };
  // A repeated option is kept each time: "--scale 2 a.png --scale=3" gives 257 twice, with "2" and
  // then "3". A letter's value may be attached or be the next argument, so "-s64 -s 8" gives 64
  // and 8.
  const Case cases[] = {
      {{"a.png", "--fit", "b.png"}, {{258, ""}}, {"a.png", "b.png"}},
      {{"--scale", "2", "a.png", "--scale=3"}, {{257, "2"}, {257, "3"}}, {"a.png"}},
      {{"-fq", "-s64", "-s", "8", "a"}, {{'f', ""}, {'q', ""}, {'s', "64"}, {'s', "8"}}, {"a"}},
      {{"-o", "out", "--output-dir=in", "x"}, {{'o', "out"}, {'o', "in"}}, {"x"}},
      // Any beginning that only one long option has.
      {{"--fi", "--ver", "--in", "4", "--sc=2"}, {{258, ""}, {'V', ""}, {256, "4"}, {257, "2"}}, {}},
      // "-" is a name; "--" ends the options.
      {{"-", "--", "--fit", "-x"}, {}, {"-", "--fit", "-x"}},
      {{"-h", "--help"}, {{'h', ""}, {'h', ""}}, {}},
  };
  // With POSIXLY_CORRECT set, getopt stops at the first name, yet the results here must not
  // change. The unset pass has to run first, as the variable stays set until after the loop.
  for (const bool posixly : {false, true}) {
    if (posixly) ::setenv("POSIXLY_CORRECT", "1", 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.args) + (posixly ? " POSIXLY_CORRECT" : ""));
      const CommandLine line = ParseCommandLine(c.args, kOptions);
      EXPECT_EQ(line.problem, "");
      EXPECT_EQ(line.options, c.options);
      EXPECT_EQ(line.names, c.names);
    }
  }
  ::unsetenv("POSIXLY_CORRECT");
}

TEST(ParseCommandLine, AProblemNamesTheOptionThatIsWrong) {
  // "-fit" is read as a cluster of letters: f is --force's, so i is the first unknown one. The
  // hint appears because the word, up to any "=", is a long option, which "ab" is not. A shortened
  // name is reported in full, as --fi=yes shows.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-fit", "a.png"}, "unknown option '-i' in '-fit' (long options take two dashes: --fit)"},
      {{"a.png", "-ab"}, "unknown option '-a' in '-ab'"},
      {{"a.png", "-z"}, "unknown option '-z'"},
      {{"-index=3"}, "unknown option '-i' in '-index=3' (long options take two dashes: --index)"},
      {{"--fit=1", "a.png"}, "--fit takes no value, not '1'"},
      {{"--fi=yes"}, "--fit takes no value, not 'yes'"},
      {{"--bogus", "a.png"}, "unknown option '--bogus'"},
      {{"--bogus=2"}, "unknown option '--bogus'"},
      {{"a.png", "--f"}, "option '--f' is ambiguous: --fit or --force"},
      {{"--s", "2"}, "option '--s' is ambiguous: --scale or --size"},
      {{"a.png", "--scale"}, "--scale needs a number"},
      {{"a.png", "-s"}, "-s needs a number"},
      {{"a.png", "-o"}, "-o needs a folder"},
  };
  for (const bool posixly : {false, true}) {
    if (posixly) ::setenv("POSIXLY_CORRECT", "1", 1);
    for (const auto& [args, problem] : cases) {
      SCOPED_TRACE(::testing::PrintToString(args));
      EXPECT_EQ(ParseCommandLine(args, kOptions).problem, problem);
    }
  }
  ::unsetenv("POSIXLY_CORRECT");
  // A fresh scan each time, also after a problem in a cluster.
  ParseCommandLine({"-fzq"}, kOptions);
  // The call above meets the unknown z with q still to come. A scan position kept from it would
  // make this call start inside the old cluster.
  EXPECT_EQ(ParseCommandLine({"-q", "x"}, kOptions).names, std::vector<std::string>{"x"});
}

TEST(ParseNumber, DigitsAloneAnyLeadingZerosAndTheRange) {
  // Leading zeros do not count towards the size, but a value too big for an int must be refused,
  // not wrapped. Signs and spaces, which strtol would accept, are refused too.
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"2", 2},          {"64", 64},        {"02", 2},          {"000002", 2},      {"0000002", 2},
      {"00000000000000000000064", 64},      {"65", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt},
      {"+2", std::nullopt}, {"-2", std::nullopt}, {" 2", std::nullopt}, {"2 ", std::nullopt}, {"2x", std::nullopt},
      {"0x10", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseNumber(text, 1, 64), value) << "'" << text << "'";
  // Zero is a value like any other when the range admits it, distinct from no number.
  EXPECT_EQ(ParseNumber("0", 0, 15), 0);
  // The largest int must be reached without overflow on its last digit.
  EXPECT_EQ(ParseNumber("2147483647", 1, 2147483647), 2147483647);
  EXPECT_EQ(ParseArea("032x16"), (std::pair{32, 16}));
  // One side out of range refuses the whole area, though 16 alone would pass.
  EXPECT_EQ(ParseArea("41x16"), std::nullopt);
  EXPECT_EQ(ParseArea("16"), std::nullopt);
}

TEST(PlanFiles, NamesBecomeInputsAndTheirOutputs) {
  const Naming naming = {{".png", ".ico"}, ".TES", "input file", "icon file", "it is the input file"};
  using Jobs = std::vector<std::pair<std::string, std::string>>;  // input, output ("*" in front: derived)
  struct Case {
    std::vector<std::string> names;
    std::string dir;
    Jobs jobs;
    std::string problem;
  };
  // Without a folder, the last of two names is the output unless it has an input extension in
  // either case: "out" is an output, "b.PNG" a second input. With three names or a folder, a plain
  // "c" or "b" is an input, but a name ending in .TES, or "-", is refused.
  const Case cases[] = {
      {{"a.png"}, "", {{"a.png", "*a.TES"}}, ""},
      {{"a.png", "out"}, "", {{"a.png", "out"}}, ""},
      {{"a.png", "b.TES"}, "", {{"a.png", "b.TES"}}, ""},
      {{"a.png", "-"}, "", {{"a.png", "-"}}, ""},
      {{"-"}, "", {{"-", "-"}}, ""},
      {{"-", "x.TES"}, "", {{"-", "x.TES"}}, ""},
      {{"a.png", "b.PNG"}, "", {{"a.png", "*a.TES"}, {"b.PNG", "*b.TES"}}, ""},
      {{"a.png", "b.ico", "c"}, "", {{"a.png", "*a.TES"}, {"b.ico", "*b.TES"}, {"c", "*c.TES"}}, ""},
      {{"x/a.png", "y/b.ico"}, "out", {{"x/a.png", "*out/a.TES"}, {"y/b.ico", "*out/b.TES"}}, ""},
      {{"a.png", "b"}, "out", {{"a.png", "*out/a.TES"}, {"b", "*out/b.TES"}}, ""},
      {{}, "", {}, "no input file given"},
      {{"a.png", "b.png", "c.TES"}, "", {}, "an output name ('c.TES') goes with one input only; -o DIR writes several into a folder"},
      {{"a.png", "b.png", "-"}, "", {}, "an output name ('-') goes with one input only; -o DIR writes several into a folder"},
      {{"a.png", "c.tes"}, "out", {}, "an output name ('c.tes') goes with one input only; -o DIR writes several into a folder"},
      {{"-", "a.png"}, "", {}, "standard input (-) is converted alone, to standard output or a name given"},
      {{"-"}, "out", {}, "standard input (-) is converted alone, to standard output or a name given"},
      {{"", "b"}, "", {}, "the input file name is empty"},
      {{"a.png", ""}, "", {}, "the icon file name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names) + " -o " + c.dir);
    const Plan plan = PlanFiles(c.names, c.dir, naming);
    // A refused command line must also leave no jobs, so that no part of it is converted.
    EXPECT_EQ(plan.problem, c.problem);
    Jobs jobs;
    // The star puts the derived flag into the comparison; a derived name must not replace an
    // existing file unless forced.
    for (const Job& job : plan.jobs) jobs.emplace_back(job.input, (job.output.derived ? "*" : "") + job.output.name);
    EXPECT_EQ(jobs, c.jobs);
  }
}

}  // namespace
}  // namespace tesserak::cli
