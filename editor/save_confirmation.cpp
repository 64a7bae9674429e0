// The Yes/No question on leaving with unsaved changes.
#include <cctype>

#include "editor/editor.h"
#include "toolkit/input_line.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;

namespace {

constexpr std::uint8_t kNoAnswer = 1, kEsc = 27;

enum class Look { kPlain, kLit, kPressed };

struct QuestionButton {
  int left;  // the box spans left..left+40, 210..230
  int captionX;
  const char* caption;
};

// kPressed draws only the sunken bevel and so needs the lit face under it; kPlain fills the whole
// box, which also wipes a lit button's bevel.
void DrawQuestionButton(platform::Platform& p, const QuestionButton& b, Look look) {
  switch (look) {
    case Look::kPlain:
      FillPanel(p, b.left, 210, 40, 20, 8, 0);
      ShadowText(p, b.captionX, 217, 7, b.caption);
      break;
    case Look::kLit:
      FillPanel(p, b.left + 1, 211, 38, 18, 7, 0);
      Bevel(p, b.left, 210, 40, 20, 1);
      ShadowText(p, b.captionX, 217, 15, b.caption);
      break;
    case Look::kPressed: Bevel(p, b.left, 210, 40, 20, 0); break;
  }
}

}  // namespace

// Runs its own loop until Y, N or Esc and leaves state.lastKey alone except after a failed save,
// so the Esc that brought the question up still ends the editor in the other cases.
void Editor::ConfirmSave(std::string_view question) {
  const int n = static_cast<int>(question.size());
  // The panel is centred on x = 320 with 30 pixels on each side of the question at 8 a character:
  // 14 characters give w = 172 and x = 234, with Yes at 259 to 299 and No at 319 to 359.
  const int w = 8 * n + 60, x = 320 - w / 2;
  const QuestionButton yes{x + 25, x + 33, "Yes"}, no{x + 85, x + 97, "No"};
  const auto overYes = [&](int px) { return x + 25 <= px && px <= x + 65; };
  const auto overNo = [&](int px) { return x + 85 <= px && px <= x + 125; };
  const int pauseStep = 200 / kSpeedDivisor;

  HideMouse(p_);
  // Saved with the pointer hidden, so that it is not put back later as part of the background. The
  // area reaches 11 pixels past the panel to the right and below.
  auto area = SaveArea(p_, x, 160, x + w + 11, 261);
  ShadowPanel(p_, x, 160, w, 90, 7, 0);
  Bevel(p_, x, 160, w, 90, 1);
  Bevel(p_, x + 10, 170, w - 20, 70, 0);
  FillPanel(p_, x + 11, 171, w - 22, 68, 8, 0);
  ShadowText(p_, x + 30, 187, 11, question);
  ShadowText(p_, x + 33, 217, 7, "Yes");
  ShadowText(p_, x + 97, 217, 7, "No");
  // 0: neither button lit, 1: Yes, 2: No, 3: the pointer has left the button rows and both go
  // plain in this pass.
  int hover = 0;
  std::uint8_t answer = kNoAnswer;

  for (;;) {
    ShowMouse(p_);
    answer = kNoAnswer;

    if (p_.keyWaiting()) {
      HideMouse(p_);
      answer = static_cast<std::uint8_t>(std::toupper(p_.readKey()));
      if (answer == 'Y' || answer == 'N' || answer == kEsc) {
        // Esc is shown as No but keeps its own value.
        const bool isYes = answer == 'Y';
        DrawQuestionButton(p_, isYes ? yes : no, Look::kLit);
        DrawQuestionButton(p_, isYes ? no : yes, Look::kPlain);
        Pause(p_, pauseStep, 5, 1);
        DrawQuestionButton(p_, isYes ? yes : no, Look::kPressed);
        Pause(p_, pauseStep, 3, 1);
      }
      ShowMouse(p_);
    }

    state.mouse.request = 3;
    MouseCall(p_, state.mouse);
    const int mx = state.mouse.x, my = state.mouse.y;
    if (my >= 210 && my <= 230) {
      // Drawn only when the hovered button changes, or it would be redrawn on every pass.
      if (overYes(mx) && hover != 1) {
        HideMouse(p_);
        DrawQuestionButton(p_, yes, Look::kLit);
        hover = 1;
        DrawQuestionButton(p_, no, Look::kPlain);
      } else if (overNo(mx) && hover != 2) {
        HideMouse(p_);
        DrawQuestionButton(p_, no, Look::kLit);
        hover = 2;
        DrawQuestionButton(p_, yes, Look::kPlain);
      }
    } else if (hover != 0) {
      hover = 3;
    }
    if (hover == 3) {
      HideMouse(p_);
      DrawQuestionButton(p_, yes, Look::kPlain);
      DrawQuestionButton(p_, no, Look::kPlain);
      hover = 0;
    }

    if (state.mouse.buttons == 1) {
      // The hover query that found the button down is the first one looked at:
      // a press and release that arrive together leave no other.
      for (;;) {
        if (state.mouse.y >= 215 && state.mouse.y <= 235) {
          HideMouse(p_);
          if (overYes(state.mouse.x)) {
            DrawQuestionButton(p_, yes, Look::kPressed);
            answer = 'Y';
          } else if (overNo(state.mouse.x)) {
            DrawQuestionButton(p_, no, Look::kPressed);
            answer = 'N';
          }
          ShowMouse(p_);
          // Waits for the release, or the main loop's next poll would take the same press as a
          // click on what lies under the box.
          do {
            state.mouse.request = 3;
            MouseCall(p_, state.mouse);
          } while (state.mouse.buttons == 1);
          break;
        }
        state.mouse.request = 3;
        MouseCall(p_, state.mouse);
        // Released without having reached the button rows: no answer, and the question stays.
        if (state.mouse.buttons != 1) break;
      }
      if (answer == 'Y' || answer == 'N') {
        Pause(p_, 100 / kSpeedDivisor, 5, 1);
        HideMouse(p_);
        Bevel(p_, yes.left, 210, 40, 20, 1);
        Bevel(p_, no.left, 210, 40, 20, 1);
        ShowMouse(p_);
      }
    }

    if (answer == 'Y' || answer == 'N' || answer == kEsc) break;
  }

  HideMouse(p_);
  RestoreArea(p_, x, 160, area);
  ShowMouse(p_);

  if (answer != 'Y') return;
  // Cleared first, so that the failure of an earlier save is not taken for this one's.
  lastSaveFailed_ = false;
  if (!state.fileName.empty()) {
    SaveIcon(state.fileName);
  } else {
    TextField(p_, 160, 71, 400, 16, "");
    state.fileName = InputLine(p_, 165, 77, 49, 0);
    if (!state.fileName.empty()) SaveIcon(state.fileName);
  }
  // A failed save keeps the editor running, so the icon is not lost.
  if (lastSaveFailed_) state.lastKey = 1;
}

}  // namespace tesserak::editor
