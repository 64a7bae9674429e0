// The Yes/No question on leaving with unsaved changes.
#include <cctype>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/layout.h"

namespace tesserak::editor {

using namespace toolkit;
using layout::Box;

namespace {

enum class Answer { kNone, kYes, kNo, kEsc };

// The button the pointer lights.
enum class Hover { kNone, kYes, kNo };

enum class Look { kPlain, kLit, kPressed };

struct QuestionButton {
  Box box;
  int captionX;
  const char* caption;
};

// The question's panel over the screen, and its passes: keyboard, hover, press.
class SaveQuestion {
 public:
  SaveQuestion(platform::Platform& p, toolkit::MouseRegisters& mouse, std::string_view question)
      : p_(p), mouse_(mouse), boxes_(layout::SaveQuestion(static_cast<int>(question.size()))),
        yes_{boxes_.yes, boxes_.panel.x + 33, "Yes"}, no_{boxes_.no, boxes_.panel.x + 97, "No"} {}

  const Box& panel() const { return boxes_.panel; }

  void draw(std::string_view question) {
    const Box& b = boxes_.panel;
    ShadowPanel(p_, b.x, b.y, b.w, b.h, 7, 0);
    Bevel(p_, b, 1);
    Bevel(p_, b.inset(10), 0);
    FillPanel(p_, b.inset(11), 8, 0);
    ShadowText(p_, b.x + 30, 187, 11, question);
    ShadowText(p_, yes_.captionX, 217, 7, yes_.caption);
    ShadowText(p_, no_.captionX, 217, 7, no_.caption);
  }

  // A key waiting: Y, N or Esc lights its button and presses it; any other key
  // is used up without effect.
  Answer keyboard() {
    if (!p_.keyWaiting()) return Answer::kNone;
    HideMouse(p_);
    const int key = std::toupper(p_.readKey());
    const Answer answer = key == 'Y' ? Answer::kYes : key == 'N' ? Answer::kNo : key == 27 ? Answer::kEsc : Answer::kNone;
    if (answer != Answer::kNone) {
      const bool isYes = answer == Answer::kYes;
      draw(isYes ? yes_ : no_, Look::kLit);
      draw(isYes ? no_ : yes_, Look::kPlain);
      Pause(p_, 200 / kSpeedDivisor, 5, 1);
      draw(isYes ? yes_ : no_, Look::kPressed);
      Pause(p_, 200 / kSpeedDivisor, 3, 1);
    }
    ShowMouse(p_);
    return answer;
  }

  // Queries the mouse and lights the button under the pointer in the button row.
  void hover() {
    query();
    if (inHoverRow(mouse_.y)) {
      if (over(yes_, mouse_.x) && hover_ != Hover::kYes) {
        light(yes_, no_, Hover::kYes);
      } else if (over(no_, mouse_.x) && hover_ != Hover::kNo) {
        light(no_, yes_, Hover::kNo);
      }
    } else if (hover_ != Hover::kNone) {
      // The pointer has left the button row: both are drawn plain again.
      HideMouse(p_);
      draw(yes_, Look::kPlain);
      draw(no_, Look::kPlain);
      hover_ = Hover::kNone;
    }
  }

  // With the left button alone down at the hover's query: the button the
  // pointer reaches in the press row answers, whatever the key did.
  Answer press(Answer answer) {
    if (mouse_.buttons != 1) return answer;
    // The hover query that found the button down is the first one looked at:
    // a press and release that arrive together leave no other.
    for (;;) {
      if (inPressRow(mouse_.y)) {
        answer = pressAt(mouse_.x, answer);
        do {
          query();
        } while (mouse_.buttons == 1);
        break;
      }
      query();
      if (mouse_.buttons != 1) break;
    }
    if (answer == Answer::kYes || answer == Answer::kNo) {
      Pause(p_, 100 / kSpeedDivisor, 5, 1);
      HideMouse(p_);
      Bevel(p_, yes_.box, 1);
      Bevel(p_, no_.box, 1);
      ShowMouse(p_);
    }
    return answer;
  }

 private:
  bool inHoverRow(int y) const { return yes_.box.y <= y && y <= yes_.box.bottom(); }
  bool inPressRow(int y) const { return yes_.box.y + 5 <= y && y <= yes_.box.bottom() + 5; }
  static bool over(const QuestionButton& b, int x) { return b.box.x <= x && x <= b.box.right(); }

  void query() {
    mouse_.request = 3;
    MouseCall(p_, mouse_);
  }

  void light(const QuestionButton& lit, const QuestionButton& plain, Hover state) {
    HideMouse(p_);
    draw(lit, Look::kLit);
    hover_ = state;
    draw(plain, Look::kPlain);
  }

  Answer pressAt(int x, Answer answer) {
    HideMouse(p_);
    if (over(yes_, x)) {
      draw(yes_, Look::kPressed);
      answer = Answer::kYes;
    } else if (over(no_, x)) {
      draw(no_, Look::kPressed);
      answer = Answer::kNo;
    }
    ShowMouse(p_);
    return answer;
  }

  void draw(const QuestionButton& b, Look look) {
    switch (look) {
      case Look::kPlain:
        FillPanel(p_, b.box, 8, 0);
        ShadowText(p_, b.captionX, 217, 7, b.caption);
        break;
      case Look::kLit:
        FillPanel(p_, b.box.inset(1), 7, 0);
        Bevel(p_, b.box, 1);
        ShadowText(p_, b.captionX, 217, 15, b.caption);
        break;
      case Look::kPressed: Bevel(p_, b.box, 0); break;
    }
  }

  platform::Platform& p_;
  toolkit::MouseRegisters& mouse_;
  layout::SaveQuestionBoxes boxes_;
  QuestionButton yes_, no_;
  Hover hover_ = Hover::kNone;
};

}  // namespace

void Editor::ConfirmSave(std::string_view question) {
  SaveQuestion dialog(p_, state.mouse, question);
  const Box& panel = dialog.panel();
  HideMouse(p_);
  auto area = SaveArea(p_, panel.x, panel.y, panel.right() + 11, panel.bottom() + 11);  // with the shadow
  dialog.draw(question);
  Answer answer = Answer::kNone;
  do {
    ShowMouse(p_);
    answer = dialog.keyboard();
    dialog.hover();
    answer = dialog.press(answer);
  } while (answer == Answer::kNone);
  HideMouse(p_);
  RestoreArea(p_, panel.x, panel.y, area);
  ShowMouse(p_);

  if (answer != Answer::kYes) return;
  // A failed save keeps the editor running, so the icon is not lost.
  const bool named = !state.fileName.empty() || AskFileName();
  if (named && !WriteIcon(state.fileName)) state.lastKey = 1;
}

}  // namespace tesserak::editor
