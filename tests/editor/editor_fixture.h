// The editor on the headless backend, driven by a script.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "editor/editor.h"
#include "editor/layout.h"
#include "platform/fonts.h"
#include "tests/support/file_bytes.h"
#include "tests/support/headless_fixture.h"

namespace tesserak::testing {

namespace layout = editor::layout;
using layout::Box;
using layout::Point;

// The middle of cell (column, row) of the grid and of swatch k, for clicks.
inline int GridX(int column) { return layout::GridCell(column, 0).centre().x; }
inline int GridY(int row) { return layout::GridCell(0, row).centre().y; }
inline int SwatchX(int k) { return layout::Swatch(k).centre().x; }
inline int SwatchY(int k) { return layout::Swatch(k).centre().y; }

// The middle of the Front and Back boxes and of the Clear button, for clicks.
inline constexpr Point kFront = layout::kFrontBox.centre(), kBack = layout::kBackBox.centre(),
                       kClear = layout::kClearButton.centre();

// Clicks the middle of a named box.
inline platform::HeadlessBackend& ClickOn(platform::HeadlessBackend& s, const Box& box) {
  return s.click(box.centre().x, box.centre().y);
}

// A fresh folder for the files of one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tsk" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // The file's path as a name typed into the editor.
  std::string name(const std::string& file) const { return (path_ / file).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};


// The first visible cell whose grid square or preview pixel does not show the
// canvas, if any.
inline std::optional<std::pair<int, int>> CellNotShown(const platform::Framebuffer& screen,
                                                       const editor::Canvas& canvas) {
  for (int r = 0; r < 40; ++r) {
    const std::uint8_t* preview = screen.row(layout::PreviewPixel(0, r).y) + layout::PreviewPixel(0, r).x;
    for (int c = 0; c < 40; ++c) {
      const int colour = canvas.at(c, r);
      bool shown = preview[c] == colour;
      const Box square = layout::GridCell(c, r).inset(1);
      for (int line = 0; line < 4 && shown; ++line) {
        const std::uint8_t* pixels = screen.row(square.y + line) + square.x;
        shown = pixels[0] == colour && pixels[1] == colour && pixels[2] == colour && pixels[3] == colour;
      }
      if (!shown) return std::pair{c, r};
    }
  }
  return std::nullopt;
}
// A bevel's top edge line is black when it is drawn sunken.
inline bool Sunken(const HeadlessPlatform& host, const Box& box) {
  return host.pixel(box.centre().x, box.y) == 0;
}
inline bool SwatchSunken(const HeadlessPlatform& host, int k) { return Sunken(host, layout::Swatch(k)); }
inline int SunkenSwatches(const HeadlessPlatform& host) {
  int n = 0;
  for (int k = 0; k < 16; ++k) n += SwatchSunken(host, k);
  return n;
}
inline bool FrontBoxSunken(const HeadlessPlatform& host) { return Sunken(host, layout::kFrontBox); }
inline bool BackBoxSunken(const HeadlessPlatform& host) { return Sunken(host, layout::kBackBox); }

// Clicks a toolbar button and waits out its press animation.
inline platform::HeadlessBackend& Command(platform::HeadlessBackend& s, const Box& frame) {
  return ClickOn(s, frame).wait(400);
}
// Types a line into an input line and ends it with Enter.
inline platform::HeadlessBackend& TypeLine(platform::HeadlessBackend& s, const std::string& text) {
  return s.type(text).key(13).wait(50);
}

class EditorRun {
 public:
  EditorRun() : editor(host.platform()) {}

  platform::HeadlessBackend& script() { return host.script(); }
  editor::EditorState& state() { return editor.state; }
  int pixel(int x, int y) const { return host.pixel(x, y); }

  // Runs the program to its end and returns the exit code.
  int run(const std::vector<std::string>& args = {}) { return editor.Run(args, console, consoleInput); }
  // Runs the program until the script's stop() step.
  void runUntilStop(const std::vector<std::string>& args = {}) {
    try {
      const int code = run(args);
      ADD_FAILURE() << "the editor ended (exit code " << code << ") before the script's stop";
    } catch (const platform::ScriptStop&) {
    }
  }

  // The cell's grid square interior and preview pixel both show the colour.
  bool cellShows(int column, int row, int colour) const {
    const Box square = layout::GridCell(column, row).inset(1);
    const Point preview = layout::PreviewPixel(column, row);
    return host.allOf(square.x, square.y, square.right(), square.bottom(), colour) &&
           pixel(preview.x, preview.y) == colour;
  }
  // Every visible cell's square and preview pixel show the canvas.
  bool screenShowsCanvas() const { return !CellNotShown(host.platform().screen(), editor.state.canvas); }
  bool swatchSunken(int k) const { return SwatchSunken(host, k); }
  int sunkenSwatches() const { return SunkenSwatches(host); }
  bool frontBoxSunken() const { return FrontBoxSunken(host); }
  bool backBoxSunken() const { return BackBoxSunken(host); }
  // The message box's magenta panel is up (left of any text).
  bool messageShowing() const {
    return pixel(layout::kMessageBox.x + 5, layout::kMessageBox.centre().y) == 5;
  }
  // The text is drawn at (x, y) in font 0 in this colour (its glyph pixels).
  bool textDrawn(int x, int y, int colour, std::string_view text) const {
    const auto& font = platform::Font8x8();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = font[static_cast<std::uint8_t>(text[i])];
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          if ((glyph[static_cast<std::size_t>(r)] & (0x80 >> c)) &&
              pixel(x + 8 * static_cast<int>(i) + c, y + r) != colour)
            return false;
    }
    return true;
  }
  // The message box shows this text (in cyan, centred).
  bool showsMessage(std::string_view text) const {
    return messageShowing() &&
           textDrawn(layout::kMessageBox.centre().x - 4 * static_cast<int>(text.size()), 192, 11, text);
  }

  HeadlessPlatform host;
  editor::Editor editor;
  std::ostringstream console;
  std::istringstream consoleInput;
};

// Expects the message now, then dismisses it with a key.
inline platform::HeadlessBackend& ExpectMessage(EditorRun& run, std::string_view text) {
  return run.script()
      .wait(200)
      .call([&run, text = std::string(text)] { EXPECT_TRUE(run.showsMessage(text)) << "message " << text; })
      .key(' ')
      .wait(50);
}

// Picks the colour and clicks each cell.
inline platform::HeadlessBackend& Paint(EditorRun& run, int colour, std::initializer_list<std::pair<int, int>> cells) {
  auto& s = run.script().click(SwatchX(colour), SwatchY(colour));
  for (auto [c, r] : cells) s.click(GridX(c), GridY(r));
  return s;
}

}  // namespace tesserak::testing
