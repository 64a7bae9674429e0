/*
 * Checks the icon codec by comparing Serialize and Parse with byte positions and values worked out
 * here. A version 2 file holds a 31-byte signature, CR LF, the back colour at 33, then 40 columns
 * of 40 cells, each closed by CR LF, so cell (x, y) sits at 34 + 42 * x + y. A stored byte is the
 * colour plus an offset from OffsetGenerator; Offsets replays that sequence so that tests can
 * predict or choose stored bytes. Damaged files are made by cutting or patching a Serialize
 * result.
 */
#include "iconfile/icon_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesserak::iconfile {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The formula treats x and y differently, so swapped axes show up: cells[2][3] is 29 % 16 = 13,
// while cells[3][2] is 33 % 16 = 1. The remainder keeps each value within the colours 0 to 15.
IconCells PatternCells() {
  IconCells cells{};
  for (int x = 0; x < kIconSide; ++x) {
    for (int y = 0; y < kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>((x * 7 + y * 3 + x * y) % 16);
  }
  return cells;
}

// The offsets the generator adds, in file order: back colour, then cells.
std::vector<int> Offsets(int cellCount) {
  // The draws form one sequence, so the back colour's draw(5) has to come first; leaving it out
  // would shift the cell offsets. Element 0 belongs to the back colour and cell n to element 1 +
  // n.
  OffsetGenerator generator;
  generator.reset();
  std::vector<int> out{static_cast<int>(generator.draw(5))};
  for (int i = 0; i < cellCount; ++i) out.push_back(static_cast<int>(generator.draw(10)));
  return out;
}

void AppendText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A version 1 file: 20 columns of 20 cells.
Bytes VersionOneFile(int back, int (*colour)(int x, int y)) {
  const std::vector<int> offsets = Offsets(400);
  Bytes out;
  AppendText(out, kSignatureV1);
  AppendText(out, "\r\n");
  out.push_back(static_cast<std::uint8_t>(back + offsets[0]));
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) out.push_back(static_cast<std::uint8_t>(colour(x, y) + offsets[1 + 20 * x + y]));
    AppendText(out, "\r\n");
  }
  return out;
}

TEST(IconCodec, WritesTheVersionTwoLayout) {
  const Bytes file = Serialize(9, PatternCells());
  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 31), kSignatureV2);
  for (int x = -1; x < kIconSide; ++x) {
    // Column -1 stands for the signature line, whose CR is at 31. Column 0 ends at 74, after its
    // cells at 34 to 73, and column 39 ends at 1712.
    const std::size_t lineEnd = x < 0 ? 31 : 74 + 42 * x;
    EXPECT_EQ(file[lineEnd], 13) << "column " << x;
    EXPECT_EQ(file[lineEnd + 1], 10) << "column " << x;
  }
  // The generator's constants fix these bytes for every file ever written.
  const IconCells blank{};
  const Bytes empty = Serialize(0, blank);
  EXPECT_EQ(empty[33], 1);
  const Bytes firstColumn(empty.begin() + 34, empty.begin() + 46);
  EXPECT_EQ(firstColumn, (Bytes{5, 4, 0, 0, 6, 2, 7, 5, 2, 7, 6, 7}));
}

TEST(IconCodec, RoundTripsAndWritesIdenticalBytes) {
  const IconCells cells = PatternCells();
  for (std::int16_t back : {0, 7, 15}) {
    const Bytes first = Serialize(back, cells);
    EXPECT_EQ(Serialize(back, cells), first);
    const ParseResult parsed = Parse(first);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.image.version, 2);
    EXPECT_EQ(parsed.image.backColour, back);
    EXPECT_EQ(parsed.image.cells, cells);
  }
}

TEST(IconCodec, StoredLineEndBytesAreData) {
  // Choose every cell so that its stored byte is 13 (CR), then 10 (LF).
  const std::vector<int> offsets = Offsets(1600);
  for (int stored : {13, 10}) {
    IconCells cells{};
    for (int x = 0; x < kIconSide; ++x) {
      // The first cell's offset is 5, so it gets colour 8 to be stored as 13 and colour 5 to be
      // stored as 10. A parser that searched for line ends instead of counting cells would cut the
      // column here.
      for (int y = 0; y < kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>(stored - offsets[1 + 40 * x + y]);
    }
    const Bytes file = Serialize(0, cells);
    EXPECT_EQ(file[34], stored);
    const ParseResult parsed = Parse(file);
    ASSERT_TRUE(parsed.ok()) << stored;
    EXPECT_EQ(parsed.image.cells, cells);
  }
}

TEST(IconCodec, VersionOneFillsTheTopLeftQuarter) {
  // Back colour 12 plus its offset of 1 is stored as 13, so a CR that is data directly follows the
  // signature's line end.
  const Bytes file = VersionOneFile(12, [](int x, int y) { return (x + 2 * y) % 16; });
  const ParseResult parsed = Parse(file);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.image.version, 1);
  EXPECT_EQ(parsed.image.backColour, 12);
  for (int x = 0; x < kIconSide; ++x) {
    for (int y = 0; y < kIconSide; ++y) {
      const int expected = (x < 20 && y < 20) ? (x + 2 * y) % 16 : 12;
      ASSERT_EQ(parsed.image.cells[x][y], expected) << x << "," << y;
    }
  }
}

TEST(IconCodec, RejectsForeignFirstLines) {
  const Bytes good = Serialize(0, PatternCells());
  const Bytes body(good.begin() + 31, good.end());  // CR LF and the data
  const std::string unterminated(kSignatureV2);
  for (const std::string& line : {std::string(kSignatureV2) + " ", std::string("qorvin's ICON FILE FORMAT VER 2"),
                                  std::string("Qorvin's ICON FILE FORMAT VER 3"), std::string("Qorvin's ICON FILE FORMAT VER"),
                                  std::string(""), std::string(300, 'Q')}) {
    Bytes file(line.begin(), line.end());
    file.insert(file.end(), body.begin(), body.end());
    EXPECT_EQ(Parse(file).error, ParseError::kBadSignature) << line;
  }
  // Ended by LF alone, the line runs on to the next CR and never matches.
  Bytes lfOnly(unterminated.begin(), unterminated.end());
  lfOnly.push_back(10);
  lfOnly.insert(lfOnly.end(), good.begin() + 33, good.end());
  EXPECT_EQ(Parse(lfOnly).error, ParseError::kBadSignature);
  EXPECT_EQ(Parse(Bytes{}).error, ParseError::kBadSignature);
}

TEST(IconCodec, EveryShortenedFileIsRefused) {
  const Bytes good = Serialize(3, PatternCells());
  for (std::size_t size = 0; size < good.size(); ++size) {
    const ParseResult parsed = Parse(std::span(good.data(), size));
    // The signature needs all 31 bytes, but its line may end with the file: at size 31 only the
    // data is missing. The last cell is byte 1711 of 1714, so sizes 1712 and 1713 already hold the
    // whole image.
    if (size < 31) {
      EXPECT_EQ(parsed.error, ParseError::kBadSignature) << size;
    } else if (size < good.size() - 2) {
      EXPECT_EQ(parsed.error, ParseError::kTruncated) << size;
    } else {
      EXPECT_TRUE(parsed.ok()) << size;  // only the last line end is missing
    }
  }
  // A Ctrl-Z ends the text like the end of the file.
  Bytes signatureThenEnd(good.begin(), good.begin() + 31);
  signatureThenEnd.push_back(26);
  signatureThenEnd.insert(signatureThenEnd.end(), good.begin() + 31, good.end());
  EXPECT_EQ(Parse(signatureThenEnd).error, ParseError::kTruncated);
}

TEST(IconCodec, RefusesDecodedValuesOutsideTheColours) {
  const Bytes good = Serialize(15, PatternCells());
  // With offsets 1 and 5 the first two cases decode to 20 - 1 = 19 and 25 - 5 = 20, both above 15.
  // The 26 in the last cell has to give kValueOutOfRange rather than kTruncated, as Ctrl-Z counts
  // as data within a column.
  struct Case {
    std::size_t offset;
    std::uint8_t value;
  };
  // The back colour, a cell raised past 15, a Ctrl-Z and 255 as cell bytes.
  for (const Case c : {Case{33, 20}, Case{34, 25}, Case{34 + 42 * 39 + 39, 26}, Case{34 + 42 * 5 + 1, 255}}) {
    Bytes file = good;
    file[c.offset] = c.value;
    EXPECT_EQ(Parse(file).error, ParseError::kValueOutOfRange) << c.offset;
  }
  Bytes belowZero = good;
  belowZero[33] = 0;  // the back colour offset is 1
  EXPECT_EQ(Parse(belowZero).error, ParseError::kValueOutOfRange);
}

TEST(IconCodec, SkipsStrayBytesBeforeEachLineEnd) {
  const IconCells cells = PatternCells();
  const Bytes good = Serialize(4, cells);
  Bytes file(good.begin(), good.begin() + 74);  // signature line, back colour, column 0
  AppendText(file, "stray bytes");
  for (int x = 1; x < kIconSide; ++x) {
    const auto column = good.begin() + 34 + 42 * x;
    file.push_back(13);
    // An LF right after a CR is taken as part of the line end, so a column whose first stored byte
    // is 10 would lose that cell unless the CR gets its own LF.
    if (*column == 10) file.push_back(10);  // else a CR without its LF
    file.insert(file.end(), column, column + 40);
  }
  AppendText(file, "\r\ntrailing text");
  const ParseResult parsed = Parse(file);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.image.cells, cells);

  // A Ctrl-Z among the stray bytes ends the file early.
  Bytes withEnd(good.begin(), good.begin() + 74);
  withEnd.push_back(26);
  withEnd.insert(withEnd.end(), good.begin() + 74, good.end());
  EXPECT_EQ(Parse(withEnd).error, ParseError::kTruncated);
}

}  // namespace
}  // namespace tesserak::iconfile
