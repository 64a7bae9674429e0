// The generated programs' tables: which cells they hold, and what the
// programs draw once compiled and run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/source_text.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/generated_programs.h"

namespace tesserak::testing {
namespace {

using editor::Canvas;
using editor::GenerateSourceText;

// The lines of the text that hold the table, by language.
std::vector<std::string> TableLines(const std::string& text, std::string_view language) {
  // For Pascal and C the end marker is tested before a line is stored and the start marker after
  // it, so neither marker line gets into the table. Basic needs no such state, as its table lines
  // carry their own prefix.
  const auto lines = SplitCrlf(text);
  std::vector<std::string> table;
  bool in = false;
  for (const auto& l : lines) {
    if (language == "QB") {
      if (StartsWith(l, "DATA ")) table.push_back(l);
    } else if (language == "TP7") {
      if (StartsWith(l, "VAR IcoCnt")) in = false;
      if (in) table.push_back(l);
      if (StartsWith(l, "CONST ICOMAP")) in = true;
    } else {
      if (l == "      };") in = false;
      if (in) table.push_back(l);
      if (l == "      {") in = true;
    }
  }
  return table;
}

TEST(SourceText, CellAt39And5WritesEveryColumnUpToIt) {
  Canvas canvas = Filled(7);
  // One painted cell at column 39, row 5 stretches the table to 40 columns by 6 rows. Basic and
  // Pascal write 0 for the background and colour + 1 for the rest, so 12 becomes 13. C writes -1
  // for the background and keeps 12.
  canvas.at(39, 5) = 12;
  const std::string column = "0,0,0,0,0,0";
  {
    const std::string text = GenerateSourceText(canvas, 7, "QB");
    const auto table = TableLines(text, "QB");
    ASSERT_EQ(table.size(), 40u);
    for (std::size_t x = 0; x < 39; ++x) EXPECT_EQ(table[x], "DATA " + column) << x;
    EXPECT_EQ(table[39], "DATA 0,0,0,0,0,13");
    // The text ends with the last value; no line break follows it.
    EXPECT_TRUE(text.ends_with("\r\nDATA 0,0,0,0,0,13"));
    EXPECT_NE(text.find("\r\n  FOR YCNT=0 TO 39\r\n    FOR XCNT=0 TO 5\r\n"), std::string::npos);
  }
  {
    const std::string text = GenerateSourceText(canvas, 7, "TP7");
    const auto table = TableLines(text, "TP7");
    ASSERT_EQ(table.size(), 40u);
    // The first line also opens the whole array and the last one closes it, so these two differ
    // from the 38 lines between them.
    EXPECT_EQ(table[0], "((" + column + "),");
    for (std::size_t x = 1; x < 39; ++x) EXPECT_EQ(table[x], "(" + column + "),") << x;
    EXPECT_EQ(table[39], "(0,0,0,0,0,13));");
    EXPECT_NE(text.find("\r\nCONST ICOMAP:ARRAY[0..39,0..5]OF BYTE=\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n  FOR IcoCnt:=0 TO 5 DO\r\n    FOR IcoCnt2:=0 TO 39 DO IF"), std::string::npos);
  }
  {
    const std::string text = GenerateSourceText(canvas, 7, "TC3");
    const auto table = TableLines(text, "TC3");
    // The C table is stored by rows, so it has 6 lines of 40 values where the other two have 40
    // lines of 6.
    ASSERT_EQ(table.size(), 6u);
    std::string backRow = "       -1";
    for (int x = 1; x < 40; ++x) backRow += ",-1";
    for (std::size_t y = 0; y < 5; ++y) EXPECT_EQ(table[y], backRow + ",") << y;
    // Cutting the last two characters removes the final "-1", which leaves 39 background values
    // and a comma for the painted cell's 12 to follow.
    EXPECT_EQ(table[5], backRow.substr(0, backRow.size() - 2) + "12");
    EXPECT_NE(text.find("\r\n  int ICOMAP[6][40]=\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n  for(IcoCnt=0;IcoCnt<=39;IcoCnt++)\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n    for(IcoCnt2=0;IcoCnt2<=5;IcoCnt2++)\r\n"), std::string::npos);
  }
}

TEST(SourceText, BlackCellsAndTheBackColour) {
  // Cell (0, 0) black; cell (1, 1) white so the table stays 2 x 2.
  const struct {
    std::int16_t back;
    // On background 7, black is a painted colour: 0 + 1 = 1 in Basic and Pascal, 0 in C. On
    // background 0 the same cell counts as background and gets 0 or -1.
    int basic, pascal, c;  // the value written for the black cell
  } cases[] = {{7, 1, 1, 0}, {0, 0, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.back);
    Canvas canvas = Filled(c.back);
    canvas.at(0, 0) = 0;
    canvas.at(1, 1) = 15;
    const std::pair<const char*, int> values[] = {{"QB", c.basic}, {"TP7", c.pascal}, {"TC3", c.c}};
    for (auto [language, black] : values) {
      SCOPED_TRACE(language);
      // The expected table is symmetric, so it holds for the tables stored by columns and for the
      // C table stored by rows.
      const auto table = ReadTable(GenerateSourceText(canvas, c.back, language), language);
      const int back = std::string_view(language) == "TC3" ? -1 : 0;
      const int white = std::string_view(language) == "TC3" ? 15 : 16;
      EXPECT_EQ(table, (std::vector<std::vector<int>>{{black, back}, {back, white}}));
    }
  }
}

TEST(SourceText, MarginCellsAreNotWritten) {
  Canvas plain = Filled(7);
  plain.at(0, 0) = 4;
  // The copy differs from plain only in cells with a coordinate outside 0 to 39, so any difference
  // in the text would come from the margin.
  Canvas withMargin = plain;
  for (auto [x, y] : {std::pair{40, 5}, {5, 40}, {61, 61}, {-1, 0}, {0, -22}, {45, 2}})
    withMargin.at(x, y) = 2;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    EXPECT_EQ(GenerateSourceText(withMargin, 7, language), GenerateSourceText(plain, 7, language));
  }
  // Only (0, 0) is painted inside the icon, so both limits stay at their minimum of 1. Counting
  // the margin would push them up, to 61 for cell (61, 61).
  EXPECT_EQ(editor::FindEmittedArea(withMargin, 7).lastColumn, 1);
  EXPECT_EQ(editor::FindEmittedArea(withMargin, 7).lastRow, 1);
}

TEST(SourceText, EmittedAreaEndsAtTheLastPaintedColumnAndRow) {
  const struct {
    std::vector<std::pair<int, int>> painted;
    // Column and row are found separately: (3, 20) and (17, 2) give 17 from one cell and 20 from
    // the other. Neither limit drops below 1, even on an unpainted canvas.
    int lastColumn, lastRow;
  } cases[] = {
      {{}, 1, 1},
      {{{0, 0}}, 1, 1},
      {{{39, 39}}, 39, 39},
      {{{3, 20}, {17, 2}}, 17, 20},
      {{{0, 1}, {1, 0}}, 1, 1},
  };
  for (const auto& c : cases) {
    Canvas canvas = Filled(9);
    for (auto [x, y] : c.painted) canvas.at(x, y) = 0;
    const auto area = editor::FindEmittedArea(canvas, 9);
    EXPECT_EQ(area.lastColumn, c.lastColumn);
    EXPECT_EQ(area.lastRow, c.lastRow);
  }
}
// Icons for the programs that are really run: a non-square area with a
// coloured background, and the full 40 x 40 on black.
struct RunCase {
  const char* name;
  Canvas canvas;
  // Must be the background that RandomIcon was given, since the generator and ExpectedPlots use it
  // to tell which cells are not drawn.
  std::int16_t back;
};
std::vector<RunCase> RunCases() {
  // RandomIcon takes the last column and row, so 25 and 12 give the 26 by 13 area.
  return {{"26x13 on cyan", RandomIcon(1994, 3, 25, 12), 3}, {"40x40 on black", RandomIcon(7, 0, 39, 39), 0}};
}

TEST(GeneratedPrograms, CProgramPlotsTheIcon) {
  for (const auto& c : RunCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir.path() / "ICON.C", GenerateSourceText(c.canvas, c.back, "TC3"));
    // GCC takes the suffix .C in capitals for C++, so -x c is needed to have the file compiled as
    // C. The include path leads to the graphics.h and conio.h in the standins folder.
    const std::string compile = std::string(TESSERAK_GCC) + " -x c -I'" TESSERAK_STANDINS "' -o icon ICON.C";
    ASSERT_EQ(RunIn(dir.path(), compile, "compile.log"), 0) << ReadText(dir.path() / "compile.log");
    // main is void, so the exit code is whatever was left; it must not crash.
    const int status = RunIn(dir.path(), "./icon", "plots.txt");
    // Tests the way the program ended and not its exit code: a program killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(ParsePlots(ReadText(dir.path() / "plots.txt")), ExpectedPlots(c.canvas, c.back));
  }
}

TEST(GeneratedPrograms, PascalProgramPlotsTheIcon) {
  for (const auto& c : RunCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir.path() / "ICON.PAS", GenerateSourceText(c.canvas, c.back, "TP7"));
    // The option -Mtp selects Free Pascal's Turbo Pascal mode and -Fu adds the folder to search
    // for units. -FU. and -FE. keep the compiled units and the program in the temporary folder.
    const std::string compile = std::string(TESSERAK_FPC) + " -Mtp -Fu'" TESSERAK_STANDINS "' -FU. -FE. -oicon ICON.PAS";
    ASSERT_EQ(RunIn(dir.path(), compile, "compile.log"), 0) << ReadText(dir.path() / "compile.log");
    ASSERT_EQ(RunIn(dir.path(), "./icon", "plots.txt"), 0);
    EXPECT_EQ(ParsePlots(ReadText(dir.path() / "plots.txt")), ExpectedPlots(c.canvas, c.back));
  }
}

// The Basic program read as it runs: its two loop bounds, then one READ per
// pass from the DATA lines in order, a PSET at (IcoY + YCNT, IcoX + XCNT) with
// both at 100 for every value but 0.
TEST(GeneratedPrograms, BasicTableDrawsTheIcon) {
  for (const auto& c : RunCases()) {
    SCOPED_TRACE(c.name);
    const std::string text = GenerateSourceText(c.canvas, c.back, "QB");
    const auto lines = SplitCrlf(text);
    // The starting -1 makes a missing loop line show up: the first DATA line would then be
    // compared with a length of 0.
    int columnsTo = -1, rowsTo = -1;
    std::vector<int> data;
    for (const auto& l : lines) {
      // The prefix is 16 characters long, so "  FOR YCNT=0 TO 25" leaves "25". YCNT counts the
      // columns and XCNT the rows.
      if (StartsWith(l, "  FOR YCNT=0 TO ")) columnsTo = std::stoi(l.substr(16));
      if (StartsWith(l, "    FOR XCNT=0 TO ")) rowsTo = std::stoi(l.substr(18));
      if (StartsWith(l, "DATA ")) {
        // The first 5 characters are "DATA " with its space.
        const auto values = SplitNumbers(std::string_view(l).substr(5));
        EXPECT_EQ(values.size(), static_cast<std::size_t>(rowsTo + 1)) << "one column per DATA line";
        data.insert(data.end(), values.begin(), values.end());
      }
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "       IF CVAL<>0 THEN PSET(IcoY+YCNT,IcoX+XCNT),CVAL-1"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ICON 100,100 "), lines.end());
    // For the 26 by 13 icon that is 338 values. The size must match before the loops below, which
    // index data without a check of their own.
    ASSERT_EQ(data.size(), static_cast<std::size_t>((columnsTo + 1) * (rowsTo + 1))) << "every READ finds a value";
    std::vector<Plot> plots;
    std::size_t next = 0;
    for (int ycnt = 0; ycnt <= columnsTo; ++ycnt) {
      for (int xcnt = 0; xcnt <= rowsTo; ++xcnt) {
        // The inner loop runs over the rows, so values are taken column by column, the order in
        // which the DATA lines hold them.
        const int cval = data[next++];
        // Value 0 means nothing is drawn, and 1 to 16 stand for colours 0 to 15.
        ASSERT_TRUE(cval >= 0 && cval <= 16);
        if (cval != 0) plots.emplace_back(100 + ycnt, 100 + xcnt, cval - 1);
      }
    }
    // Comparing vectors depends on order, so the plots are sorted first.
    std::sort(plots.begin(), plots.end());
    EXPECT_EQ(plots, ExpectedPlots(c.canvas, c.back));
  }
}

}  // namespace
}  // namespace tesserak::testing
