// What a display backend gives the platform: a window (or none), a clock, input
// events and presenting the screen. The SDL2 backend is the real one; the
// headless backend serves the tests with a virtual clock and scripted input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dac.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace tesserak::platform {

// The graphics library's numbers for displays and fonts.
namespace display {
inline constexpr std::int16_t kEga = 3, kEga64 = 4, kVga = 9;
inline constexpr std::int16_t kVgaHi = 2;  // 640 x 480, 16 colours
}  // namespace display

enum class Font : std::int16_t { kDefault = 0, kSmall = 2, kGothic = 4 };

// The title a window opens with.
inline constexpr std::string_view kDefaultTitle = "Tesserak";

using Nanos = std::int64_t;  // monotonic time in nanoseconds
inline constexpr Nanos kMillisecond = 1'000'000;

// Where a backend delivers input.
struct InputSink {
  KeyQueue& keys;
  MouseDriver& mouse;
};

// What is shown: the screen, the colours it is shown in, and the pointer.
struct Frame {
  const Framebuffer& screen;
  const ColourDac& dac;
  bool pointerVisible;
  int pointerX, pointerY;
  // The damaged screen area since the last present; empty when only the
  // pointer moved. Backends that keep no copy of the picture may ignore it.
  const std::vector<Rect>& damage;
  bool coloursChanged;  // every pixel needs converting again
};

// What a backend shows, as of its last present: kept so that a picture
// resized or uncovered can be painted again.
struct ShownFrame {
  const Framebuffer* screen = nullptr;
  const ColourDac* dac = nullptr;
  bool pointerVisible = false;
  int pointerX = 0, pointerY = 0;

  void take(const Frame& frame) {
    screen = &frame.screen;
    dac = &frame.dac;
    pointerVisible = frame.pointerVisible;
    pointerX = frame.pointerX;
    pointerY = frame.pointerY;
  }
};

// A request to end the program at once that comes from outside its input: a
// termination signal (SIGTERM, SIGHUP, SIGINT), or the display gone.
struct TerminateRequest {
  enum class Cause { kSignal, kDisplayLost };
  Cause cause = Cause::kSignal;
  int signal = 0;  // for kSignal
};
using TerminateHandler = std::function<void(const TerminateRequest&)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Where the backend reports a request to end. A signal is reported while
  // events are pumped; a lost display at once, from inside the display call
  // that found it, since nothing can be shown or waited for after it. A
  // handler that returns leaves the request to the backend's default: the
  // signal's own action, or the display library ending the process.
  void setTerminateHandler(TerminateHandler handler) { terminate_ = std::move(handler); }

  // Opens the display. On failure returns false with a readable reason.
  virtual bool open(std::string& error) = 0;
  virtual void close() = 0;

  virtual Nanos now() = 0;
  // Shortest time between two presents (one display refresh).
  virtual Nanos refreshInterval() = 0;

  // Delivers every input event that has arrived, without waiting. Returns
  // whether any was delivered.
  virtual bool pumpEvents(InputSink& sink) = 0;
  // Sleeps until input may have arrived (pumpEvents then delivers it) or a
  // request to end came, and returns true; or until the absolute deadline,
  // and returns false. Without a deadline only input or a request ends it.
  virtual bool waitForInput(std::optional<Nanos> deadline) = 0;

  virtual void present(const Frame& frame) = 0;

  // Gives the host a turn, where input and presented frames reach it only
  // between the program's own steps (a web page's event loop). The platform
  // calls it once a refresh while the program keeps busy without waiting.
  // Elsewhere it does nothing.
  virtual void yieldToHost() {}

  // The window's title, in UTF-8; kept for a window not yet open. A backend
  // without a window may ignore it.
  virtual void setTitle(std::string_view utf8) { (void)utf8; }

 protected:
  void reportTerminate(const TerminateRequest& request) const {
    if (terminate_) terminate_(request);
  }

 private:
  TerminateHandler terminate_;
};

}  // namespace tesserak::platform
