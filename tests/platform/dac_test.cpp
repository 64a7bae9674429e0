// The colour registers: the port sequence, 6-bit values, and which register
// shows each drawing colour.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace tesserak::platform {
namespace {

using testing::HeadlessPlatform;

// Drives the colour registers of a headless platform through its ports and reads them back. An
// index write picks a register, and the data writes after it fill red, green and blue in turn. The
// readers then give the 6-bit values by register or by drawing colour, and colour8 gives them
// scaled to 8 bits. Each test enters graphics mode first, which loads the starting colours.
TEST(ColourDac, DrawingColoursShowThroughTheirRegistersInTheEgaColours) {
  struct Entry {
    int reg;
    Rgb rgb;
  };
  const std::array<Entry, 16> table = {{
      {0, {0, 0, 0}},
      {1, {0, 0, 42}},
      {2, {0, 42, 0}},
      {3, {0, 42, 42}},
      {4, {42, 0, 0}},
      {5, {42, 0, 42}},
      {20, {42, 21, 0}},
      {7, {42, 42, 42}},
      {56, {21, 21, 21}},
      {57, {21, 21, 63}},
      {58, {21, 63, 21}},
      {59, {21, 63, 63}},
      {60, {63, 21, 21}},
      {61, {63, 21, 63}},
      {62, {63, 63, 21}},
      {63, {63, 63, 63}},
  }};
  HeadlessPlatform hp;
  hp.enterGraphics();
  const ColourDac& dac = hp.platform().dac();
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(ColourDac::registerOf(c), table[c].reg);
    EXPECT_EQ(dac.colour6(c), table[c].rgb);
    const Rgb eight = dac.colour8(c);
    // The scaling is exact for the values used here: 21 gives 85, 42 gives 170 and 63 gives 255.
    EXPECT_EQ(eight.r, table[c].rgb.r * 255 / 63);
    EXPECT_EQ(eight.g, table[c].rgb.g * 255 / 63);
    EXPECT_EQ(eight.b, table[c].rgb.b * 255 / 63);
    EXPECT_EQ(eight, palette::StandardColour(c)) << "the colours the tools draw in";
  }
}

TEST(ColourDac, IndexThenRedGreenBlueAutoIncrementingAndSixBit) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  std::vector<std::pair<std::uint16_t, std::uint8_t>> seen;
  p.onPortOut = [&](std::uint16_t port, std::uint8_t value) { seen.emplace_back(port, value); };

  p.portOut(kDacWriteIndexPort, 20);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 0xFF}) p.portOut(kDacDataPort, v);  // registers 20 and 21
  EXPECT_EQ(p.dac().reg(20), (Rgb{1, 2, 3}));
  EXPECT_EQ(p.dac().reg(21), (Rgb{4, 5, 63}));
  EXPECT_EQ(p.dac().colour6(6), (Rgb{1, 2, 3})) << "brown shows through register 20";
  // One index write and six data writes: the hook hears of each.
  EXPECT_EQ(seen.size(), 7u);

  // A new index starts again at red; 255 wraps to 0.
  p.portOut(kDacWriteIndexPort, 56);
  p.portOut(kDacDataPort, 9);
  // Only red of register 56 has been sent, so this index write drops an unfinished triple; green
  // must keep its starting 21.
  p.portOut(kDacWriteIndexPort, 255);
  for (std::uint8_t v : {10, 11, 12, 13, 14, 15}) p.portOut(kDacDataPort, v);
  EXPECT_EQ(p.dac().reg(56).r, 9);
  EXPECT_EQ(p.dac().reg(56).g, 21);
  EXPECT_EQ(p.dac().reg(255), (Rgb{10, 11, 12}));
  EXPECT_EQ(p.dac().colour6(0), (Rgb{13, 14, 15}));

  p.portOut(0x3C7, 1);  // other ports change nothing
  // The six bytes above filled registers 255 and 0, which leaves the sequence at red of register
  // 1.
  p.portOut(kDacDataPort, 40);
  EXPECT_EQ(p.dac().reg(1).r, 40);
}

TEST(ColourDac, ExitFadeBlackensEveryColourAndIsPresented) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  Platform& p = hp.platform();
  p.flush();
  const int presents = hp.script().presents();
  p.portOut(kDacWriteIndexPort, 0);
  // 195 writes fill 65 registers, which takes in 63, the highest one that shows a drawing colour.
  for (int i = 0; i <= 64 * 3 + 2; ++i) p.portOut(kDacDataPort, 0);  // registers 0..64
  for (int c = 0; c < 16; ++c) EXPECT_EQ(p.dac().colour8(c), (Rgb{0, 0, 0})) << c;
  p.flush();
  EXPECT_EQ(hp.script().presents(), presents + 1) << "a change of colours alone is presented";
}

}  // namespace
}  // namespace tesserak::platform
