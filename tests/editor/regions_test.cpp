// The region table behind the dispatch.
#include <string>
#include <vector>

#include "editor/regions.h"
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

using editor::Feedback;
using editor::Region;

TEST(Regions, EveryClickBandLiesInsideWhatItsPressAnimationDraws) {
  std::vector<std::string> withoutFeedback;
  for (const Region& r : editor::Regions()) {
    SCOPED_TRACE(r.element);
    ASSERT_NE(r.action, nullptr);
    if (r.feedback == Feedback::kNone) {
      withoutFeedback.push_back(r.element);
      continue;
    }
    if (std::string(r.element) == "left arrow") {
      // The one exception: its band starts a pixel left of its box, x 80-92
      // for a box drawn at x 81-93.
      EXPECT_EQ(r.band, r.pressed.moved(-1, 0));
      continue;
    }
    EXPECT_TRUE(r.pressed.contains(r.band))
        << "band (" << r.band.x << ", " << r.band.y << ")-(" << r.band.right() << ", " << r.band.bottom()
        << ") outside (" << r.pressed.x << ", " << r.pressed.y << ")-(" << r.pressed.right() << ", "
        << r.pressed.bottom() << ")";
  }
  // Clear draws its own pressed button; the boxes and the swatches show the
  // click by what they change.
  EXPECT_EQ(withoutFeedback,
            (std::vector<std::string>{"Clear", "Front box", "Back box", "swatches 0-7", "swatches 8-15"}));
}

TEST(Regions, NoTwoBandsOverlap) {
  const auto regions = editor::Regions();
  for (std::size_t i = 0; i < regions.size(); ++i) {
    for (std::size_t j = i + 1; j < regions.size(); ++j) {
      const Box& a = regions[i].band;
      const Box& b = regions[j].band;
      const bool overlap = a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
      EXPECT_FALSE(overlap) << regions[i].element << " and " << regions[j].element;
    }
  }
}

}  // namespace
}  // namespace tesserak::testing
