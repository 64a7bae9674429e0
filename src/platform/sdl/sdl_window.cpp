// The window: made, decorated, in and out of full screen, and the screen
// painted into its surface.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/pointer.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/x11_display.h"

namespace tesserak::platform {
namespace {

constexpr Nanos kDefaultRefresh = 1'000'000'000 / 60;
// Room left for a window frame's title bar when choosing the first scale.
constexpr int kTitleBarAllowance = 40;
// More damaged rectangles than this are sent as their bounding box.
constexpr std::size_t kMaxUpdateRects = 32;

// SDL falls back to drivers that show nothing when no display can be opened;
// those serve only when asked for by name.
bool ShowsWindows(const char* driver) {
  if (!driver) return false;
  const std::string_view name(driver);
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && std::string_view(asked).find(name) != std::string_view::npos;
}

std::string NoDisplayReason() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 && *x11) return std::string("cannot open the X display \"") + x11 + "\"";
  if (wayland && *wayland) return std::string("cannot connect to the Wayland display \"") + wayland + "\"";
  return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
}

// What SDL would do at start-up or on input for features the window does not
// use, turned off.
void SetLeanStartHints() {
  // A press grabs the pointer and a release lets it go, each with a round trip
  // to the X server before the press reaches us. X holds the pointer for the
  // window while a button is down anyway, so a drag that leaves the window
  // still ends in our window's release.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
}

// Starts SDL's video with X's input method on the compose table of the "C"
// locale. For a UTF-8 locale X reads the table of the whole of Unicode, about
// 16 ms of parsing at every start, for text of which the window keeps only
// code page 437. Every accented letter of code page 437 keeps its dead-key and
// compose sequences in the Latin-1 table of "C", and a key that types a
// character directly types the same in any locale.
bool StartVideo() {
  const char* given = std::getenv("LC_ALL");
  const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
  ::setenv("LC_ALL", "C", 1);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (saved) {
    ::setenv("LC_ALL", saved->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  return started;
}

}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() { close(); }

bool SdlBackend::open(std::string& error) {
  if (window_) return true;
  // The window system's own framebuffer (shared memory on X11) is the cheapest
  // way to show a converted picture where there is no GPU, and cheap enough
  // where there is one. The environment variable still overrides it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is a key for the program, not the end of SDL.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Signals are ours to report (SDL would make SIGINT and SIGTERM a quit event).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetLeanStartHints();
  const bool started = StartVideo();
  if (!started) {
    error = SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  if (!ShowsWindows(SDL_GetCurrentVideoDriver())) {
    error = NoDisplayReason();
    close();
    return false;
  }

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w / kScreenWidth, (usable.h - kTitleBarAllowance) / kScreenHeight));
  }
  window_ = SDL_CreateWindow(kDefaultTitle.data(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                             kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  SDL_ShowCursor(SDL_DISABLE);
  decorateWindow();

  refresh_ = kDefaultRefresh;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_ = 1'000'000'000 / mode.refresh_rate;
  }

  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) {
    error = SDL_GetError();
    close();
    return false;
  }
  fullScreen_ = false;
  buttons_ = 0;
  pointerInWindow_ = false;
  painter_.forgetPointer();
  shown_ = {};
  // The layout is known before the first pump maps a position: SDL reports a
  // pointer resting over the new window there. Nothing is drawn yet: the
  // first present fills the new framebuffer once.
  relayout();
  watchEndRequests();
  return true;
}

void SdlBackend::close() {
  // From here on signals take their earlier course; the display handler stays
  // until SDL has closed the display.
  listening_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  shown_ = {};
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also ends its helpers (the D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  videoStarted_ = false;
  unwatchEndRequests();
}


void SdlBackend::toggleFullScreen() {
  // A borderless window covering the display: window managers treat it as full
  // screen, and it also works where there is no window manager at all.
  if (!fullScreen_) {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    fullScreen_ = true;
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedW_, windowedH_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    fullScreen_ = false;
  }
  SDL_RaiseWindow(window_);
  windowChanged();
}

void SdlBackend::setTitle(std::string_view utf8) {
  title_ = utf8;
  if (window_) applyTitle();
}

void SdlBackend::applyTitle() {
  if (!x11::SetTitle(window_, title_)) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlBackend::setIcon(const WindowIcon& icon) {
  icon_ = icon;
  if (window_) applyIcon();
}

void SdlBackend::decorateWindow() {
  if (title_ != kDefaultTitle) applyTitle();
  applyIcon();
}

void SdlBackend::applyIcon() {
  if (!icon_.rgba) return;
  // SDL copies the pixels into the window's property.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon_.rgba), icon_.width,
                                                            icon_.height, 32, icon_.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!picture) return;
  SDL_SetWindowIcon(window_, picture);
  SDL_FreeSurface(picture);
}

Layout SdlBackend::chooseLayout() const {
  // Sharp scaling blends channels of 8 bits in 32-bit pixels.
  const bool canBlend = surface_->format->BytesPerPixel == 4 && surface_->format->BitsPerPixel >= 24;
  const Scaling scaling = canBlend ? ScalingFor(std::getenv("TESSERAK_SCALE"), fullScreen_) : Scaling::kWhole;
  return LayoutFor(surface_->w, surface_->h, scaling);
}

void SdlBackend::windowChanged() {
  surface_ = nullptr;  // the window surface is made anew at the new size
  needsFullRedraw_ = true;
}

void SdlBackend::relayout() {
  needsFullRedraw_ = true;
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  painter_.setLayout(chooseLayout());
  if (shown_.dac) loadPalette(*shown_.dac);
}

void SdlBackend::loadPalette(const ColourDac& dac) {
  if (!surface_) return;
  std::array<std::uint32_t, 16> colours;
  for (int c = 0; c < 16; ++c) {
    const Rgb v = dac.colour8(c);
    colours[static_cast<std::size_t>(c)] = SDL_MapRGB(surface_->format, v.r, v.g, v.b);
  }
  painter_.setColours(colours);
}

HostBuffer SdlBackend::surfaceBuffer() const {
  return {static_cast<std::uint8_t*>(surface_->pixels), surface_->pitch, surface_->w, surface_->h,
          surface_->format->BytesPerPixel};
}

void SdlBackend::paint(const Rect& r, std::vector<Rect>& windowRects) {
  const Rect changed = painter_.paint(*shown_.screen, r, surfaceBuffer());
  if (!changed.empty()) windowRects.push_back(changed);
}

bool SdlBackend::insideWindow(int wx, int wy) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return wx >= 0 && wy >= 0 && wx < w && wy < h;
}

void SdlBackend::redrawPointer(bool show, int px, int py) {
  if (!surface_ || !shown_.screen) return;
  if (!painter_.pointerDrawn() && !show) return;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  std::vector<Rect> windowRects;
  if (painter_.pointerDrawn()) paint(painter_.drawnPointerArea(), windowRects);
  painter_.forgetPointer();
  if (show) {
    paint(PointerArea(px, py), windowRects);
    painter_.paintPointer(px, py, surfaceBuffer());
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  updateRects(windowRects);
}

void SdlBackend::updateRects(const std::vector<Rect>& windowRects) {
  std::vector<SDL_Rect> rects;
  for (const Rect& r : windowRects) rects.push_back(SDL_Rect{r.x1, r.y1, r.width(), r.height()});
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlBackend::fillBorder() {
  // Black around the picture.
  const std::uint32_t black = SDL_MapRGB(surface_->format, 0, 0, 0);
  const Layout& layout = painter_.layout();
  const int w = layout.width, h = layout.height;
  const int x = layout.offsetX, y = layout.offsetY;
  const SDL_Rect border[] = {{0, 0, surface_->w, y},
                             {0, y + h, surface_->w, surface_->h - y - h},
                             {0, y, x, h},
                             {x + w, y, surface_->w - x - w, h}};
  for (const SDL_Rect& r : border) {
    if (r.w > 0 && r.h > 0) SDL_FillRect(surface_, &r, black);
  }
}

void SdlBackend::redrawAll() {
  if (!window_) return;
  if (!surface_) relayout();
  if (!surface_) return;
  // Nothing shown yet: the first present draws the whole surface.
  if (!shown_.screen) return;
  needsFullRedraw_ = false;
  painter_.forgetPointer();
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  fillBorder();
  painter_.paint(*shown_.screen, Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1}, surfaceBuffer());
  if (shown_.pointerVisible && pointerInWindow_) painter_.paintPointer(shown_.pointerX, shown_.pointerY, surfaceBuffer());
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  SDL_UpdateWindowSurface(window_);
}

void SdlBackend::present(const Frame& frame) {
  if (!window_) return;
  lastPresentAt_ = now();
  const bool hadPointer = shown_.screen && painter_.pointerDrawn();
  const Rect oldPointer = painter_.drawnPointerArea();
  shown_.take(frame);
  if (frame.coloursChanged) loadPalette(frame.dac);
  if (!surface_ || needsFullRedraw_ || frame.coloursChanged) {
    redrawAll();
    return;
  }

  const bool showPointer = frame.pointerVisible && pointerInWindow_;
  std::vector<Rect> regions = frame.damage;
  if (regions.size() > kMaxUpdateRects) {
    Rect all;
    for (const Rect& r : regions) all = Union(all, r);
    regions = {all};
  }
  if (hadPointer) regions.push_back(oldPointer);
  if (showPointer) regions.push_back(PointerArea(frame.pointerX, frame.pointerY));
  if (regions.empty()) return;

  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  std::vector<Rect> windowRects;
  for (const Rect& r : regions) paint(r, windowRects);
  painter_.forgetPointer();
  if (showPointer) painter_.paintPointer(frame.pointerX, frame.pointerY, surfaceBuffer());
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  updateRects(windowRects);
}

}  // namespace tesserak::platform
