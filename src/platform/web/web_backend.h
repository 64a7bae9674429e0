// The backend of the web edition: the 640 x 480 picture on a canvas of the
// page at the largest whole scale that fits its stage, or sharp scaled where
// no whole scale fits well (window_layout.h, as in full screen on the
// desktop), with our own arrow pointer drawn over it. Built with emscripten;
// the program's waits are promises (ASYNCIFY), so its blocking loop runs as it
// does on the desktop.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/screen_painter.h"
#include "platform/window_layout.h"

namespace tesserak::platform {

// What the page hands the backend, in the order it came.
struct PageEvent {
  enum class Kind { kMouse, kEnter, kLeave, kKeyCode, kExtendedKey, kResize };
  Kind kind = Kind::kMouse;
  int x = 0, y = 0;            // kMouse: canvas position in device pixels
  std::uint16_t buttons = 0;   // kMouse: the mouse driver's button bits
  std::uint8_t code = 0;       // kKeyCode, kExtendedKey
};

class WebBackend : public Backend {
 public:
  // canvasSelector: the canvas the picture is shown on; stageSelector: the
  // element whose size the picture may fill.
  WebBackend(std::string canvasSelector, std::string stageSelector);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  bool open(std::string& error) override;
  void close() override;
  Nanos now() override;
  Nanos refreshInterval() override { return kRefresh; }
  bool pumpEvents(InputSink& sink) override;
  bool waitForInput(std::optional<Nanos> deadline) override;
  void present(const Frame& frame) override;
  void setTitle(std::string_view utf8) override;
  void yieldToHost() override;

  // From the page's event handlers (web_backend.cpp's exported functions).
  void queue(const PageEvent& event);
  // A key-down by its KeyboardEvent.key and modifiers: whether the editor
  // takes it (the page then keeps the browser from acting on it).
  bool keyDown(std::string_view key, bool ctrl, bool alt, bool meta);
  // Input handed over and not yet pumped.
  int eventsWaiting() const;
  // While held, input waits in the queue: the page holds it until what the
  // program works on (its folder) is ready.
  void holdInput(bool hold);

  const Layout& layout() const { return layout_; }

 private:
  static constexpr Nanos kRefresh = 1'000'000'000 / 60;

  void relayout();
  // Our pointer drawn or taken off as the real one enters or leaves the canvas.
  void followRealPointer();
  void loadPalette(const ColourDac& dac);
  HostBuffer canvasBuffer();
  // Converts a screen rectangle into the canvas's pixels; returns the canvas
  // rectangle it changed (empty when none).
  Rect convert(const Rect& r);
  void redrawAll();
  void show(const Rect& canvasRect);

  std::string canvasSelector_, stageSelector_;
  bool open_ = false;
  bool held_ = false;
  std::deque<PageEvent> events_;
  std::uint16_t buttons_ = 0;
  Layout layout_;           // offsets 0: the picture's place on the page, for input
  int canvasWidth_ = kScreenWidth, canvasHeight_ = kScreenHeight;
  std::vector<std::uint32_t> pixels_;  // the canvas's RGBA pixels
  ScreenPainter painter_;   // in canvas pixels
  bool needsFullRedraw_ = true;

  ShownFrame shown_;
  bool pointerInCanvas_ = false;
  int reportedX_ = 0, reportedY_ = 0;
};

}  // namespace tesserak::platform
