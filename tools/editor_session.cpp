// A scripted session of the real editor on the headless backend: it paints
// Tesserak's application icons and the icons of its file type cell by cell
// with the mouse, saves each one with SAVE AS, and can take a picture of the
// editor's screen on the way.
//
//   editor_session FOLDER [SCREEN.png [STARTUP.png]]
//
// The icon files are written into FOLDER; the picture shows the editor with
// the largest application icon painted and saved.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/layout.h"
#include "platform/headless/headless_backend.h"
#include "platform/screenshot.h"

namespace {

using namespace tesserak;

constexpr int kBack = 7;  // the editor's back colour after NEW
using Design = std::array<std::array<int, 40>, 40>;  // [row][column]

// A mosaic of 3 x 3 raised tiles in black grout with its top-left corner at
// (left, top), each tile lit on its top and left edges (small tiles: in their
// top-left corner only) and shaded in its dark colour on the others, one-cell
// tiles plain; with a drop shadow when asked.
void DrawMosaic(Design& design, int left, int top, int tile, bool shadow) {
  struct Tile {
    int light, dark;
  };
  constexpr Tile kRed{12, 4}, kYellow{14, 6}, kGreen{10, 2}, kMagenta{13, 5}, kWhite{15, 8}, kCyan{11, 3},
      kBlue{9, 1};
  const Tile tiles[3][3] = {{kRed, kYellow, kGreen}, {kMagenta, kWhite, kCyan}, {kBlue, kGreen, kRed}};
  const int side = 3 * tile + 4;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int tx = x % (tile + 1) - 1, ty = y % (tile + 1) - 1;  // -1 on the grout
      int& cell = design[top + y][left + x];
      if (tx < 0 || ty < 0) {
        cell = 0;
        continue;
      }
      const Tile& t = tiles[y / (tile + 1)][x / (tile + 1)];
      const bool lit = tile > 1 && (tile < 6 ? tx == 0 && ty == 0
                                             : (tx == 0 || ty == 0) && tx < tile - 1 && ty < tile - 1);
      const bool shaded = tile > 1 && (tx == tile - 1 || ty == tile - 1);
      cell = lit ? 15 : shaded ? t.dark : t.light;
    }
  }
  if (shadow) {
    for (int i = 1; i <= side; ++i) {
      design[top + side][left + i] = 8;
      design[top + i][left + side] = 8;
    }
  }
}

Design Blank() {
  Design design;
  for (auto& row : design) row.fill(kBack);
  return design;
}

// The application icon: the mosaic alone.
Design Mosaic(int tile, bool shadow) {
  Design design = Blank();
  DrawMosaic(design, 0, 0, tile, shadow);
  return design;
}

// The icon of a .TES file: a white page with a folded top-right corner and a
// small mosaic on it, filling side x side cells.
Design Page(int side) {
  Design design = Blank();
  const int margin = side / 8, fold = side / 4;
  const int left = margin, right = side - 1 - margin, bottom = side - 1;
  const int foldX = right - fold;  // where the fold meets the top edge
  for (int y = 0; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (x - foldX > y) continue;  // cut off by the fold
      const bool edge = y == 0 || y == bottom || x == left || x == right || x - foldX == y;
      const bool flap = x >= foldX && y <= fold;
      design[y][x] = edge || (flap && (x == foldX || y == fold)) ? 0 : flap ? 8 : 15;
    }
  }
  const int tile = (right - left - 7) / 3, mosaic = 3 * tile + 4;
  DrawMosaic(design, left + (right - left + 1 - mosaic) / 2, bottom - 2 - mosaic, tile, false);
  return design;
}

struct IconToPaint {
  std::string fileName;
  Design design;
};

namespace layout = editor::layout;

// Clicks, holding for `holdMs`, in the middle of the box.
platform::HeadlessBackend& ClickOn(platform::HeadlessBackend& s, const layout::Box& box, int holdMs = 50) {
  return s.click(box.centre().x, box.centre().y, holdMs, holdMs);
}

// Paints every cell of the design with the mouse: per colour a click on its
// swatch, then one drag along each run of that colour in a row.
void PaintDesign(platform::HeadlessBackend& s, const Design& design) {
  const auto cell = [](int x, int y) { return layout::GridCell(x, y).centre(); };
  for (int colour = 0; colour < 16; ++colour) {
    if (colour == kBack) continue;
    bool picked = false;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (design[y][x] != colour) continue;
        if (!picked) {
          ClickOn(s, layout::Swatch(colour), 20);
          picked = true;
        }
        s.move(cell(x, y).x, cell(x, y).y).press().wait(2);
        while (x + 1 < 40 && design[y][x + 1] == colour) {
          ++x;
          s.move(cell(x, y).x, cell(x, y).y).wait(2);
        }
        s.release().wait(5);
      }
    }
  }
}

void SaveAs(platform::HeadlessBackend& s, const std::string& name) {
  ClickOn(s, layout::kSaveAsFrame).wait(400);  // SAVE AS and its press animation
  s.type(name).key(13).wait(200);    // the name, then "File Saved"
  s.key(' ').wait(100);              // gone
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: editor_session FOLDER [SCREEN.png [STARTUP.png]]\n";
    return 2;
  }
  if (::chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string screenshot = argc >= 3 ? argv[2] : "";
  const std::string startupShot = argc == 4 ? argv[3] : "";
  const std::vector<IconToPaint> appIcons = {
      {"tesserak-16.tes", Mosaic(4, false)},
      {"tesserak-24.tes", Mosaic(6, true)},
      {"tesserak-32.tes", Mosaic(9, true)},
  };
  const std::vector<IconToPaint> fileIcons = {
      {"image-x-tesserak-icon-16.tes", Page(16)},
      {"image-x-tesserak-icon-24.tes", Page(24)},
      {"image-x-tesserak-icon-32.tes", Page(32)},
  };

  auto backend = std::make_unique<platform::HeadlessBackend>();
  platform::HeadlessBackend& script = *backend;
  platform::Platform platform(std::move(backend));
  editor::Editor editor(platform);

  bool pictured = true;
  script.wait(50);
  if (!startupShot.empty()) {
    script.move(600, 250).wait(50).call([&] {
      pictured = platform::WriteScreenPng(platform.screen(), platform.dac(), startupShot);
    });
  }
  bool first = true;
  const auto paintAll = [&](const std::vector<IconToPaint>& icons) {
    for (const IconToPaint& icon : icons) {
      if (!first) ClickOn(script, layout::kNewFrame).wait(400);
      first = false;
      PaintDesign(script, icon.design);
      SaveAs(script, icon.fileName);
    }
  };
  paintAll(appIcons);
  if (!screenshot.empty()) {
    script.move(340, 250).wait(50).call([&] {
      pictured = pictured && platform::WriteScreenPng(platform.screen(), platform.dac(), screenshot);
    });
  }
  paintAll(fileIcons);
  script.stop();

  std::ostringstream console;
  std::istringstream consoleInput;
  try {
    editor.Run({}, console, consoleInput);
    std::cerr << "editor_session: the editor ended before the session did\n" << console.str();
    return 1;
  } catch (const platform::ScriptStop&) {
  }
  if (!pictured) {
    std::cerr << "editor_session: cannot write the screen pictures\n";
    return 1;
  }
  return 0;
}
