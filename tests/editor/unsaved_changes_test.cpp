// Whether the icon has unsaved changes, as the host is told it (the web page
// warns before it is closed while it has), and the recovery copy kept in a
// place of another kind than the state folder (the page's database): the
// editor's own policy over it, on the virtual clock.
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

using editor::CopyPlace;
using editor::CopyStore;
using editor::IconFileBytes;

// A place that keeps the one copy in memory and notes when it changed.
class MemoryPlace final : public CopyPlace {
 public:
  explicit MemoryPlace(EditorRun& run) : run_(run) {}
  Started start(std::ostream&, fileio::FileOps&) override { return {{}, std::make_unique<Store>(*this)}; }

  std::optional<IconFileBytes> held;
  std::vector<double> keptAt, removedAt;  // virtual milliseconds

 private:
  struct Store final : CopyStore {
    explicit Store(MemoryPlace& place) : place(place) {}
    void keep(IconFileBytes iconFile) override {
      place.held = std::move(iconFile);
      place.keptAt.push_back(place.run_.host.nowMs());
    }
    void remove() override {
      place.held.reset();
      place.removedAt.push_back(place.run_.host.nowMs());
    }
    MemoryPlace& place;
  };
  EditorRun& run_;
};

struct Told {
  std::vector<bool> values;
  void listen(EditorRun& run) {
    run.editor.onUnsavedChanges = [this](bool unsaved) { values.push_back(unsaved); };
  }
};

TEST(UnsavedChanges, ToldAtThePollAfterEachChangeOfWhatLeavingAsksAbout) {
  TempDir dir;
  const std::string file = dir.name("opened.tes");
  WriteBytes(file, RedIcon({{1, 1}}));
  EditorRun run;
  Told told;
  told.listen(run);
  auto& s = run.script();
  s.wait(100).call([&] { EXPECT_TRUE(told.values.empty()) << "an icon loaded at start counts as saved"; });
  // Painting after the load: told while the button is still held.
  s.click(SwatchX(1), SwatchY(1)).move(GridX(5), GridY(5)).press().wait(30).call([&] {
    EXPECT_EQ(told.values, std::vector<bool>{true});
  });
  s.release().wait(50);
  Command(s, layout::kSaveAsFrame);
  TypeLine(s, dir.name("saved.tes")).wait(100).key(' ').wait(50).call([&] {
    EXPECT_EQ(told.values, (std::vector<bool>{true, false}));
  });
  // The colour a cell has already: nothing changes.
  s.click(GridX(5), GridY(5)).wait(50).call([&] { EXPECT_EQ(told.values.size(), 2u); });
  s.click(GridX(6), GridY(6)).wait(50);
  Command(s, layout::kNewFrame).call([&] {
    EXPECT_EQ(told.values, (std::vector<bool>{true, false, true, false})) << "a blank icon has none";
  });
  s.click(GridX(7), GridY(7)).wait(50).key(27).wait(100).call([&] {
    EXPECT_EQ(told.values.back(), true) << "the question is up";
  });
  s.key('N');
  EXPECT_EQ(run.run({file}), 0);
  EXPECT_EQ(told.values, (std::vector<bool>{true, false, true, false, true, false})) << "decided at the end";
}

// Painted after a load, the copy is in the place a second after the change,
// removed when the icon is saved, and removed at a normal end.
TEST(UnsavedChanges, AnotherPlaceKeepsTheCopyOfWorkAfterALoadByTheSamePolicy) {
  RecoveryRun run;
  const std::string file = run.dir.name("opened.tes");
  WriteBytes(file, RedIcon({{1, 1}}));
  auto owned = std::make_unique<MemoryPlace>(run);
  MemoryPlace& place = *owned;
  run.editor.copyPlace = std::move(owned);
  Told told;
  told.listen(run);
  auto& s = run.script();
  double paintedAt = 0;
  Paint(run, 4, {{2, 2}}).call([&] { paintedAt = run.host.nowMs(); }).wait(900).call([&] {
    EXPECT_FALSE(place.held) << "settling";
  });
  s.wait(300).call([&] {
    ASSERT_TRUE(place.held);
    EXPECT_EQ(*place.held, RedIcon({{1, 1}, {2, 2}}));
    EXPECT_LE(place.keptAt.front() - paintedAt, 1100);
  });
  Command(s, layout::kSaveAsFrame);
  TypeLine(s, run.dir.name("saved.tes")).wait(100).call([&] {
    EXPECT_TRUE(run.showsMessage("File Saved"));
    EXPECT_FALSE(place.held) << "saved: the copy goes";
  });
  s.key(' ').wait(50);
  Paint(run, 4, {{3, 3}}).wait(1500).call([&] { EXPECT_EQ(*place.held, RedIcon({{1, 1}, {2, 2}, {3, 3}})); });
  s.key(27).wait(100).key('N');
  EXPECT_EQ(run.run({file}), 0);
  EXPECT_FALSE(place.held) << "decided: the copy goes";
  EXPECT_EQ(place.keptAt.size(), 2u);
  EXPECT_EQ(told.values, (std::vector<bool>{true, false, true, false}));
}

// Painted in the back colour, the icon has changes that leaving asks about,
// but nothing to recover: no copy.
TEST(UnsavedChanges, AnIconOfBackColourOnlyAsksButKeepsNoCopy) {
  RecoveryRun run;
  auto owned = std::make_unique<MemoryPlace>(run);
  MemoryPlace& place = *owned;
  run.editor.copyPlace = std::move(owned);
  Told told;
  told.listen(run);
  Paint(run, 7, {{4, 4}}).wait(3000).call([&] {
    EXPECT_EQ(told.values, std::vector<bool>{true});
    EXPECT_TRUE(place.keptAt.empty());
  });
  run.script().key(27).wait(100).call([&] { EXPECT_EQ(run.pixel(242, 160), 15) << "the question is up"; }).key('N');
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(place.keptAt.empty());
}

}  // namespace
}  // namespace tesserak::testing
