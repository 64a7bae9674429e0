// Which key presses of the page the editor takes, and as which PC key codes.
#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

namespace tesserak::platform {
namespace {

using Kind = BrowserKeyInput::Kind;

// The three flags after the key's name are Ctrl, Alt and Command, in that order, as the rows show;
// a row may leave out trailing ones that are not held.
struct Case {
  const char* what;
  BrowserKey key;
  Kind kind;
  // Code and text are compared for every kind, so a key left to the browser must come back with
  // code 0 and empty text.
  std::uint8_t code;
  // Code page 437 bytes, while the key's name is UTF-8: the two bytes C3 A9 go in and the single
  // byte 82 comes out.
  std::string text;
};

TEST(BrowserKeys, TheEditorsKeysAreTakenAndTheBrowsersShortcutsLeft) {
  // Ctrl+Alt counts as AltGr with an accented letter but is left to the browser with a plain t.
  // The euro sign gives kText with no text, which is still not kBrowser.
  const Case cases[] = {
      {"Esc", {"Escape"}, Kind::kCode, 27, ""},
      {"Enter", {"Enter"}, Kind::kCode, 13, ""},
      {"Backspace", {"Backspace"}, Kind::kCode, 8, ""},
      {"a letter", {"a"}, Kind::kText, 0, "a"},
      {"a capital", {"Y"}, Kind::kText, 0, "Y"},
      {"a blank", {" "}, Kind::kText, 0, " "},
      {"an accented letter in code page 437", {"\xc3\xa9"}, Kind::kText, 0, "\x82"},
      {"a character without a code page 437 form is taken and dropped", {"\xe2\x82\xac"}, Kind::kText, 0, ""},
      {"an arrow", {"ArrowUp"}, Kind::kExtended, 72, ""},
      {"Delete", {"Delete"}, Kind::kExtended, 83, ""},
      {"AltGr typing a character (Ctrl+Alt)", {"\xc3\xa4", true, true, false}, Kind::kText, 0, "\x84"},
      {"Option on a Mac typing a character", {"\xc3\xa5", false, true, false}, Kind::kText, 0, "\x86"},
      {"Ctrl+R reloads", {"r", true}, Kind::kBrowser, 0, ""},
      {"Ctrl+Alt with a plain letter", {"t", true, true}, Kind::kBrowser, 0, ""},
      {"Command+Q", {"q", false, false, true}, Kind::kBrowser, 0, ""},
      {"Alt+F opens the menu", {"f", false, true}, Kind::kBrowser, 0, ""},
      {"Alt+Left goes back", {"ArrowLeft", false, true}, Kind::kBrowser, 0, ""},
      {"Ctrl+Enter", {"Enter", true}, Kind::kBrowser, 0, ""},
      {"F5", {"F5"}, Kind::kBrowser, 0, ""},
      {"F11", {"F11"}, Kind::kBrowser, 0, ""},
      {"Tab moves the focus", {"Tab"}, Kind::kBrowser, 0, ""},
      {"a modifier alone", {"Shift"}, Kind::kBrowser, 0, ""},
      {"a dead key", {"Dead"}, Kind::kBrowser, 0, ""},
      {"no name", {""}, Kind::kBrowser, 0, ""},
  };
  for (const Case& c : cases) {
    // The same three checks serve all rows, so this trace is what names the failing one.
    SCOPED_TRACE(c.what);
    const BrowserKeyInput input = MapBrowserKey(c.key);
    EXPECT_EQ(input.kind, c.kind);
    EXPECT_EQ(input.code, c.code);
    EXPECT_EQ(input.text, c.text);
  }
}

}  // namespace
}  // namespace tesserak::platform
