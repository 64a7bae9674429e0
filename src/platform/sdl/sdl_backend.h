// The real backend: an SDL2 window showing the 640 x 480 picture at an integer
// scale, or sharp scaled where that fills a full screen better
// (window_layout.h), centred on black, with our own arrow pointer drawn over it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "endsignals/end_signals.h"
#include "platform/backend.h"
#include "platform/screen_painter.h"
#include "platform/window_layout.h"
#include "platform/sdl/x11_display.h"

struct SDL_Window;
struct SDL_Surface;

namespace tesserak::platform {

// A picture for the window's icon: width x height pixels of 8-bit red, green,
// blue and alpha, rows top first. The pixels are not copied.
struct WindowIcon {
  int width = 0, height = 0;
  const std::uint8_t* rgba = nullptr;
};

// The window also reports requests to end (see Backend::setTerminateHandler):
// SIGTERM, SIGHUP and SIGINT while it is open (a signal ignored at start stays
// ignored), and a lost X display.
class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool open(std::string& error) override;
  void close() override;
  Nanos now() override;
  Nanos refreshInterval() override { return refresh_; }
  bool pumpEvents(InputSink& sink) override;
  bool waitForInput(std::optional<Nanos> deadline) override;
  void present(const Frame& frame) override;
  void setTitle(std::string_view utf8) override;
  // The picture title bars and task bars show for the window; kept for a
  // window not yet open.
  void setIcon(const WindowIcon& icon);

  SDL_Window* window() const { return window_; }
  bool fullScreen() const { return fullScreen_; }
  // As Alt+Enter: into full screen and back.
  void toggleFullScreen();
  // Where the picture lies in the window, as of the last redraw.
  const Layout& layout() const { return painter_.layout(); }

 private:
  bool handleKeyDown(InputSink& sink, std::int32_t key, std::uint16_t mod, bool repeat);
  void watchEndRequests();
  void unwatchEndRequests();
  // Reports a signal that has arrived, if any.
  void reportSignal();
  static void OnDisplayLost();
  // Whether input waits in SDL's queue or in Xlib's, where no wait sees it.
  bool inputQueued() const;
  void watchConnection();
  // Waits on the display connection and the signal pipe (X11).
  bool waitOnConnection(std::optional<Nanos> deadline);
  // Waits in SDL's own slices, where there is no connection to wait on.
  bool waitWithSdl(std::optional<Nanos> deadline);
  // The window's size changed, or may have: its surface and layout are taken
  // anew at the next redraw (windowChanged) or now (relayout).
  void windowChanged();
  void relayout();
  // The title and icon onto a window just made.
  void decorateWindow();
  void applyTitle();
  void applyIcon();
  // The layout for the window surface's size, by TESSERAK_SCALE and whether
  // the window is full screen.
  Layout chooseLayout() const;
  // The window surface as the painter's buffer (locked while painted).
  HostBuffer surfaceBuffer() const;
  // Paints a screen rectangle into the window surface, noting the window
  // pixels it changed, if any.
  void paint(const Rect& r, std::vector<Rect>& windowRects);
  // Takes the drawn pointer off the window and, when show is set, draws it at (px, py).
  void redrawPointer(bool show, int px, int py);
  void updateRects(const std::vector<Rect>& windowRects);
  bool insideWindow(int wx, int wy) const;
  void fillBorder();
  void redrawAll();
  void loadPalette(const ColourDac& dac);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool videoStarted_ = false;
  Nanos refresh_ = 16'666'667;
  bool fullScreen_ = false;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
  bool needsFullRedraw_ = true;
  std::uint16_t buttons_ = 0;
  x11::Connection display_;     // the X display connection, when on X11
  int epoll_ = -1;              // watches it and the signal pipe
  Nanos lastPresentAt_ = 0;
  int wakePipe_[2] = {-1, -1};  // written by the signal handler
  std::optional<endsignals::Listening> listening_;

  // What the window shows: the screen and colours of the last present, and
  // its pointer, so that a resized or exposed window can be drawn again.
  ShownFrame shown_;
  // Whether the real pointer is over the window.
  bool pointerInWindow_ = false;
  int reportedX_ = 0, reportedY_ = 0;  // the last position handed to the mouse driver
  ScreenPainter painter_;

  std::string title_{kDefaultTitle};
  WindowIcon icon_;
};

}  // namespace tesserak::platform
