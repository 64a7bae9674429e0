// The save question asked on leaving with unsaved changes.
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

using platform::HeadlessBackend;

// Paints one cell so that leaving asks, then presses Esc and waits for the dialog.
HeadlessBackend& Unsaved(EditorRun& run) {
  // On return the script's cursor stands where the dialog is up, so callers add their answer
  // directly. Without the click there would be nothing unsaved and Esc would not ask.
  return run.script().wait(10).click(GridX(1), GridY(1)).key(27).wait(100);
}

// The question's panel and buttons for a prompt of n characters.
struct Dialog {
  // The boxes come from the editor's own layout for n characters, so the tests follow its
  // geometry. The panel's left edge moves with n: x 242 for 12 characters, 234 for 14.
  layout::SaveQuestionBoxes boxes;
  int x, w;  // the panel's
  explicit Dialog(int n) : boxes(layout::SaveQuestion(n)), x(boxes.panel.x), w(boxes.panel.w) {}
  int yesX() const { return boxes.yes.centre().x; }
  int noX() const { return boxes.no.centre().x; }
};

// A lit button has a face of colour 7 and a top edge of 15; a plain one has a face of 8. Neither
// check is the other's negation, so a test asks for the state it means.
bool Lit(const EditorRun& run, const Box& button) {
  return run.pixel(button.x + 2, button.y + 2) == 7 && run.pixel(button.centre().x, button.y) == 15;
}
bool Plain(const EditorRun& run, const Box& button) { return run.pixel(button.x + 2, button.y + 2) == 8; }

TEST(SaveQuestion, GeometryFollowsTheQuestion) {
  // Without a file name: " Save Icon ?" (12 characters).
  {
    EditorRun run;
    Unsaved(run).call([&] {
      const Dialog d(12);
      EXPECT_EQ(d.x, 242);
      EXPECT_EQ(run.pixel(d.x, 160), 15);
      EXPECT_EQ(run.pixel(d.x + d.w, 200), 0);
      EXPECT_EQ(run.pixel(d.x + d.w + 11, 261), 0) << "shadow corner";
      EXPECT_EQ(run.pixel(d.x + 50, 200), 8);
      EXPECT_TRUE(Plain(run, d.boxes.yes));
      EXPECT_TRUE(Plain(run, d.boxes.no));
    });
    run.script().key('n');
    EXPECT_EQ(run.run(), 0);
    // A dialog that closed without giving back a saved screen area would leave a count above 0.
    EXPECT_EQ(run.host.platform().liveSavedAreas(), 0);
  }
  // With one: "Save Changes ?" (14 characters): x 234, panel to 406, shadow to (417, 261).
  {
    TempDir dir;
    EditorRun run;
    // Saves under a name first, since the longer question needs one; the space dismisses the
    // message that follows the save.
    run.script().wait(10).click(GridX(1), GridY(1)).click(205, 40).wait(400).type(dir.name("q.tes")).key(13).wait(
        100).key(' ').wait(50);
    // Float repaints the canvas, which marks it changed.
    run.script().click(194, 389).wait(300).key(27).wait(100).call([&] {
      EXPECT_EQ(run.pixel(234, 160), 15);
      // x 406 is the first column past the panel, and 417 is 11 further on, the same offset as in
      // the first half. Plain numbers here check the layout function itself, which Dialog would
      // only repeat.
      EXPECT_EQ(run.pixel(406, 200), 0);
      EXPECT_EQ(run.pixel(417, 261), 0);
      EXPECT_TRUE(Plain(run, Box{259, 210, 40, 20}));
      EXPECT_TRUE(Plain(run, Box{319, 210, 40, 20}));
    });
    // The first Esc brought up the question; this second one answers it as No.
    run.script().key(27);
    EXPECT_EQ(run.run(), 0);
  }
}

TEST(SaveQuestion, KeyboardAnswers) {
  struct Case {
    std::vector<std::uint8_t> keys;
    bool saves;
  };
  // In the last case 'x' and the space are no answers: the dialog stays up through both, and 'n'
  // then ends it without saving.
  for (const Case& c : {Case{{'Y'}, true}, Case{{'y'}, true}, Case{{'N'}, false}, Case{{27}, false},
                        Case{{'x', ' ', 'n'}, false}}) {
    SCOPED_TRACE(c.keys.front());
    TempDir dir;
    const std::string name = dir.name("k.tes");
    EditorRun run;
    Unsaved(run);
    for (std::uint8_t k : c.keys) {
      // This holds after an answering key too, because 100 ms later the dialog is still up during
      // the pauses that follow an answer.
      run.script().key(k).wait(100).call([&] { EXPECT_EQ(run.pixel(242, 160), 15) << "the dialog is up"; });
    }
    // Yes asks for a name, saves and reports.
    run.script().wait(800).type(name).key(13).wait(200).key(' ');
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(std::filesystem::exists(name), c.saves);
    EXPECT_EQ(run.state().saved, c.saves);
  }
}

// The moves build on each other, since what is lit depends on where the pointer was before. The
// row that lights and the row that answers also differ: y 213 lights Yes but a click there does
// nothing, while y 233 lights nothing and still answers.
TEST(SaveQuestion, HoverLightsTheButtonUnderThePointer) {
  EditorRun run;
  const Dialog d(12);
  Unsaved(run)
      .move(d.yesX(), 220)
      .wait(50)
      .call([&] {
        EXPECT_TRUE(Lit(run, d.boxes.yes));
        EXPECT_TRUE(Plain(run, d.boxes.no));
      })
      .move(d.x + 75, 220)  // the gap between the boxes
      .wait(50)
      .call([&] { EXPECT_TRUE(Lit(run, d.boxes.yes)); })
      .move(d.noX(), 220)
      .wait(50)
      .call([&] {
        // Yes stayed lit across the gap and goes out only now that the pointer has reached No.
        EXPECT_TRUE(Lit(run, d.boxes.no));
        EXPECT_TRUE(Plain(run, d.boxes.yes));
      })
      .move(d.noX(), 250)
      .wait(50)
      .call([&] {
        // Below the buttons both go out, unlike in the gap between them.
        EXPECT_TRUE(Plain(run, d.boxes.yes));
        EXPECT_TRUE(Plain(run, d.boxes.no));
      })
      .move(d.yesX(), 213)
      .wait(50)
      .call([&] { EXPECT_TRUE(Lit(run, d.boxes.yes)) << "y 213: in the hover row"; })
      .click(d.yesX(), 213)
      .wait(300)
      .call([&] { EXPECT_EQ(run.pixel(d.x + 50, 200), 8) << "a click at y 213 does not answer"; })
      .move(d.yesX(), 472)
      .click(d.yesX(), 472)
      .wait(300)
      .call([&] {
        // Colour 8 at this point is the panel's face, so it shows that the dialog has not closed.
        EXPECT_EQ(run.pixel(d.x + 50, 200), 8) << "nor at y 472";
        EXPECT_TRUE(Plain(run, d.boxes.yes));
      })
      .click(d.noX(), 233)  // y 233: not lit, but the press row answers
      .wait(3000)
      .call([&] { ADD_FAILURE() << "the No click at y 233 did not end the editor"; });
  // The script's last call reports a failure if the editor is still running 3 s after the No
  // click; a run that ends in time never reaches it.
  EXPECT_EQ(run.run(), 0);
  EXPECT_FALSE(run.state().saved);
}

// A tap whose press and release arrive together (touchpads, remote desktops)
// answers like a held click, on either button and anywhere in the press row.
TEST(SaveQuestion, TapWithPressAndReleaseTogetherAnswers) {
  const Dialog d(12);
  struct Case {
    const char* what;
    int x, y;
    bool yes;
  };
  for (const Case& c : {Case{"Yes, y 225", d.yesX(), 225, true}, Case{"Yes, y 233", d.yesX(), 233, true},
                        Case{"No, y 225", d.noX(), 225, false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = dir.name("tap.tes");
    EditorRun run;
    // The pointer settles for 50 ms first; press and release then follow with no wait between
    // them, so they share one moment.
    Unsaved(run).move(c.x, c.y).wait(50).press().release().wait(400);
    if (c.yes) {
      TypeLine(run.script(), name).wait(200).key(' ');  // asked for a name, then "File Saved"
    }
    // If the tap was missed, the failure is recorded and 'N' then answers the question, so the run
    // can still end.
    run.script().wait(3000).call([&] { ADD_FAILURE() << "the tap did not answer"; }).key('N');
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(std::filesystem::exists(name), c.yes);
  }
}

// The button goes down above Yes at y 190, is held while the pointer moves onto Yes at y 225, and
// comes up far away at y 300. Neither the press nor the release is on a button, so the answer can
// come only from passing over Yes with the button held. The 20 ms waits let the dialog see each
// position.
TEST(SaveQuestion, PressDraggedOntoYesAnswersYes) {
  TempDir dir;
  const std::string name = dir.name("drag.tes");
  EditorRun run;
  const Dialog d(12);
  Unsaved(run).move(d.yesX(), 190).press().wait(50).move(d.yesX(), 200).wait(20).move(d.yesX(), 225).wait(20).move(
      d.noX() + 100, 300).wait(20).release().wait(400);
  TypeLine(run.script(), name);  // asked for a name: there is none
  run.script().wait(200).call([&] { EXPECT_TRUE(run.showsMessage("File Saved")); }).key(' ');
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(run.state().fileName, name);
}

// Enter on an empty line gives up the save but not the leaving: the editor ends with code 0 and no
// message has to be dismissed.
TEST(SaveQuestion, YesWithAnEmptyNameSavesNothingAndEnds) {
  EditorRun run;
  Unsaved(run).key('Y').wait(800).key(13);
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(run.state().fileName.empty());
  EXPECT_FALSE(run.state().saved);
}

// A failed save cancels the leaving, so that the work is not lost. The changes still count as
// unsaved, and the second Esc asks again; this time the name is in a folder that exists, the save
// succeeds and the editor ends.
TEST(SaveQuestion, YesWithAFailingSaveStaysInTheEditor) {
  TempDir dir;
  EditorRun run;
  Unsaved(run).key('Y').wait(800);
  TypeLine(run.script(), dir.name("missing/x.tes"));
  run.script()
      .wait(200)
      .call([&] { EXPECT_TRUE(run.showsMessage("Saving Fail !")); })
      .key(' ')
      .wait(200)
      .call([&] {
        EXPECT_NE(run.state().lastKey, 27) << "still in the editor";
        EXPECT_FALSE(run.state().saved);
      })
      .key(27)
      .wait(100)
      .key('Y')
      .wait(800);
  TypeLine(run.script(), dir.name("x.tes"));
  run.script().wait(200).key(' ');
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.name("x.tes")));
}

// Esc in the input line is not the same as an empty name: the save is tried, fails and shows its
// message, and the editor stays open. The test therefore has to leave a second time and answer No.
// The failed name is not kept.
TEST(SaveQuestion, EscMarkerAsTheNameFailsTheSave) {
  EditorRun run;
  Unsaved(run).key('Y').wait(800).key(27).wait(200).call([&] {
    EXPECT_TRUE(run.showsMessage("Saving Fail !"));
  });
  run.script().key(' ').wait(100).key(27).wait(100).key('N');
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(run.state().fileName.empty());
}

// --- Painting after a load or a save is unsaved work

enum class Leave { kEsc, kQuit, kCloseBox };

// Leaves as the user would, and after the press animation looks for the
// question: "Save Changes ?" (14 characters) or " Save Icon ?" (12), or none
// (0). Answers No when it is up.
HeadlessBackend& LeaveAndSeeAsked(EditorRun& run, Leave how, int& asked) {
  auto& s = run.script();
  if (how == Leave::kEsc) s.key(27).wait(100);
  if (how == Leave::kQuit) Command(s, layout::kQuitFrame);
  if (how == Leave::kCloseBox) ClickOn(s, layout::kCloseBox).wait(300);
  // Runs later, during run.run(), so asked must still exist then; the caller reads it after the
  // run.
  return s.call([&run, &asked] {
    // The wider panel is looked for first. Its left edge, x 234, lies outside the narrower one,
    // whose own edge at 242 falls within the wider panel and could not tell the two apart.
    asked = run.pixel(Dialog(14).x, 160) == 15 ? 14 : run.pixel(Dialog(12).x, 160) == 15 ? 12 : 0;
    // Pushed while the run is going, because whether there is a question to answer is not known
    // when the script is written.
    if (asked) run.host.platform().keys().push('N');
  });
}

// What counts is whether the icon differs from the one loaded or saved, not whether a tool was
// used. The expected length also tells which question came: 14 after OPEN or SAVE AS, but 12 for a
// file from the command line, which is asked about as if it had no name.
TEST(UnsavedWork, PaintingThatChangesTheIconAfterALoadOrASaveAsksOnLeaving) {
  TempDir dir;
  const std::string file = dir.name("blue.tes"), saved = dir.name("saved.tes");
  // With each cell at 1, painting in 4 changes the icon and painting in 1 does not.
  iconfile::IconCells blue{};
  for (auto& column : blue) column.fill(1);
  const auto open = [&](EditorRun& run) { TypeLine(Command(run.script().wait(10), layout::kOpenFrame), file); };
  struct Case {
    const char* what;
    std::function<void(EditorRun&)> script;
    std::vector<std::string> args;
    int asks;  // the question's length, 0 for none
  };
  const Case cases[] = {
      {"opened, painted", [&](EditorRun& run) { open(run); Paint(run, 4, {{3, 3}}); }, {}, 14},
      {"saved, painted",
       [&](EditorRun& run) {
         TypeLine(Command(Paint(run, 4, {{1, 1}}), layout::kSaveAsFrame), saved);
         ExpectMessage(run, "File Saved");
         Paint(run, 2, {{2, 2}});
       },
       {}, 14},
      {"from the command line, painted", [](EditorRun& run) { Paint(run, 4, {{3, 3}}); }, {file}, 12},
      {"opened, a new back colour",
       [&](EditorRun& run) {
         // No cell is painted here; the new back colour alone makes the icon differ from its file.
         open(run);
         run.script().click(kBack.x, kBack.y).click(SwatchX(2), SwatchY(2));
       },
       {}, 14},
      {"opened, painted in the colour the cell has", [&](EditorRun& run) { open(run); Paint(run, 1, {{3, 3}}); }, {}, 0},
      {"opened with the Back box pressed in, then Back and Front",
       [&](EditorRun& run) {
         // Pressed in before the load, so the Back box is already chosen when the file arrives.
         // Clicking the two boxes afterwards picks no colour, and so changes nothing.
         run.script().click(kBack.x, kBack.y);
         open(run);
         run.script().click(kFront.x, kFront.y).click(kBack.x, kBack.y);
       },
       {}, 0},
      {"opened, painted, reloaded by Clear",
       [&](EditorRun& run) {
         // Clear brings back the file as opened, so the painted cell is gone and nothing is left
         // to ask about.
         open(run);
         Paint(run, 4, {{3, 3}}).click(kClear.x, kClear.y).wait(300);
       },
       {}, 0},
  };
  for (const Case& c : cases) {
    for (const Leave how : {Leave::kEsc, Leave::kQuit, Leave::kCloseBox}) {
      SCOPED_TRACE(std::string(c.what) + ", leaving by " +
                   (how == Leave::kEsc ? "Esc" : how == Leave::kQuit ? "QUIT" : "the close box"));
      // The folder is shared by the rounds, so the file is written again to give each one the same
      // start.
      WriteBytes(file, iconfile::Serialize(7, blue));
      EditorRun run;
      c.script(run);
      // -1 tells a check that never ran from 0, a check that found no question.
      int asked = -1;
      LeaveAndSeeAsked(run, how, asked);
      EXPECT_EQ(run.run(c.args), 0);
      EXPECT_EQ(asked, c.asks);
    }
  }
}

}  // namespace
}  // namespace tesserak::testing
