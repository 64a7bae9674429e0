// The development programs read their numbers with cli's ParseNumber: a
// word or a number out of range is refused with a message, never an
// exception that ends the program.
#include <gtest/gtest.h>

#include <string>

#include "iconfile/icon_codec.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

TEST(DevelopmentPrograms, RefuseNumbersThatAreNotWholeNumbersInRange) {
  TempFolder dir;
  WriteBytes(dir / "icon.TES", iconfile::Serialize(7, PatternCells()));
  const std::string icon = "'" + (dir / "icon.TES") + "'";
  const std::string err = ">/dev/null 2>'" + (dir / "err") + "'";
  for (const char* side : {"x", "0", "41", "1e3"}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(RunProgram(ICON_ARRAY_PATH, icon + " " + side + " kIcon '" + (dir / "out.cpp") + "'", err), 1);
    EXPECT_EQ(TextOf(dir / "err"), "icon_array: " + (dir / "icon.TES") + " is no icon file with " + side + " x " +
                                       side + " cells\n");
  }
  EXPECT_EQ(RunProgram(ICON_ARRAY_PATH, icon + " 16 kIcon '" + (dir / "out.cpp") + "'", err), 0);

  for (const char* factor : {"x", "0", "65", "99999999999"}) {
    SCOPED_TRACE(factor);
    const std::string input = "in.png:" + std::string(factor);
    EXPECT_EQ(RunProgram(PICTURE_ROW_PATH, "'" + (dir / "row.png") + "' " + input, err), 2);
    EXPECT_EQ(TextOf(dir / "err"), "picture_row: the factor of " + input + " is not a whole number from 1 to 64\n");
  }
}

}  // namespace
}  // namespace tesserak::testing
