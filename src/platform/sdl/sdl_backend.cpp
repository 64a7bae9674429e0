#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "codepage/codepage.h"
#include "platform/pointer.h"
#include "platform/sdl/x11_display.h"

namespace tesserak::platform {
namespace {

constexpr Nanos kDefaultRefresh = 1'000'000'000 / 60;
// Room left for a window frame's title bar when choosing the first scale.
constexpr int kTitleBarAllowance = 40;
// More damaged rectangles than this are sent as their bounding box.
constexpr std::size_t kMaxUpdateRects = 32;
// Without the display connection, the last part of a wait is an absolute sleep.
constexpr Nanos kSleepMargin = 2 * kMillisecond;
// Pointer motion left for the next frame is taken in this long before the
// frame is due, so that the program has answered it when the present comes.
constexpr Nanos kMotionLead = kMillisecond / 2;
// Longest wait without the display connection to wait on, where nothing wakes
// a wait for a signal.
constexpr int kSignalCheckMs = 50;

// The signals that end the program, what was installed for them before ours,
// and the open window that reports them. One window at a time.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kEndSignalCount = std::size(kEndSignals);
struct sigaction gPreviousAction[kEndSignalCount];
bool gHandlerInstalled[kEndSignalCount] = {};
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gWakeFd = -1;
SdlBackend* gWatching = nullptr;

// Only notes the signal and wakes the wait: the program acts on it when it
// next pumps events. Another handler may hand a signal on to this one.
void OnEndSignal(int signal) {
  const int savedErrno = errno;
  gEndSignal = signal;
  const int fd = gWakeFd;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void RestoreSignalActions() {
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    if (gHandlerInstalled[i]) ::sigaction(kEndSignals[i], &gPreviousAction[i], nullptr);
    gHandlerInstalled[i] = false;
  }
}

void DrainWakePipe(int fd) {
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}

KeyPress Code(std::uint8_t c) { return {KeyPress::Kind::kCode, c}; }
KeyPress Extended(std::uint8_t scan) { return {KeyPress::Kind::kExtended, scan}; }

Rect PointerRect(int x, int y) {
  return Rect{x, y, std::min(x + kPointerWidth - 1, kScreenWidth - 1),
              std::min(y + kPointerHeight - 1, kScreenHeight - 1)};
}

Rect BoundingBox(const std::vector<Rect>& rects) {
  Rect box{kScreenWidth, kScreenHeight, -1, -1};
  for (const Rect& r : rects) {
    box.x1 = std::min(box.x1, r.x1);
    box.y1 = std::min(box.y1, r.y1);
    box.x2 = std::max(box.x2, r.x2);
    box.y2 = std::max(box.y2, r.y2);
  }
  return box;
}

void StorePixels(SDL_Surface* s, int x, int y, const std::uint32_t* pixels, int count) {
  auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
  const int bpp = s->format->BytesPerPixel;
  switch (bpp) {
    case 4: std::memcpy(row + x * 4, pixels, static_cast<std::size_t>(count) * 4); break;
    case 2: {
      auto* out = reinterpret_cast<std::uint16_t*>(row) + x;
      for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(pixels[i]);
      break;
    }
    default: {
      std::uint8_t* out = row + x * bpp;
      for (int i = 0; i < count; ++i, out += bpp) {
        const std::uint32_t v = pixels[i];
        std::memcpy(out, &v, static_cast<std::size_t>(bpp));  // little-endian hosts
      }
      break;
    }
  }
}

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

// The mouse driver's button bits for SDL's button state, or for one SDL button.
std::uint16_t ButtonsHeld(std::uint32_t state) {
  return static_cast<std::uint16_t>(((state & SDL_BUTTON_LMASK) ? mouse_button::kLeft : 0) |
                                    ((state & SDL_BUTTON_RMASK) ? mouse_button::kRight : 0) |
                                    ((state & SDL_BUTTON_MMASK) ? mouse_button::kMiddle : 0));
}
std::uint16_t ButtonBit(std::uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return mouse_button::kLeft;
  if (button == SDL_BUTTON_RIGHT) return mouse_button::kRight;
  if (button == SDL_BUTTON_MIDDLE) return mouse_button::kMiddle;
  return 0;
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

KeyPress MapKeyDown(std::int32_t key, std::uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return Code(static_cast<std::uint8_t>(key - SDLK_a + 1));
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return Extended(static_cast<std::uint8_t>(key::kF1 + (key - SDLK_F1)));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Code(key::kEnter);
    case SDLK_BACKSPACE: return Code(key::kBackspace);
    case SDLK_TAB: return Code(key::kTab);
    case SDLK_ESCAPE: return Code(key::kEsc);
    case SDLK_UP: return Extended(key::kUp);
    case SDLK_DOWN: return Extended(key::kDown);
    case SDLK_LEFT: return Extended(key::kLeft);
    case SDLK_RIGHT: return Extended(key::kRight);
    case SDLK_HOME: return Extended(key::kHome);
    case SDLK_END: return Extended(key::kEnd);
    case SDLK_PAGEUP: return Extended(key::kPageUp);
    case SDLK_PAGEDOWN: return Extended(key::kPageDown);
    case SDLK_INSERT: return Extended(key::kInsert);
    case SDLK_DELETE: return Extended(key::kDelete);
    case SDLK_F11: return Extended(key::kF11);
    case SDLK_F12: return Extended(key::kF12);
    default: break;
  }
  // Without Num Lock the keypad is a second set of cursor and editing keys;
  // with it, its digits arrive as text.
  if (!numLock) {
    switch (key) {
      case SDLK_KP_8: return Extended(key::kUp);
      case SDLK_KP_2: return Extended(key::kDown);
      case SDLK_KP_4: return Extended(key::kLeft);
      case SDLK_KP_6: return Extended(key::kRight);
      case SDLK_KP_7: return Extended(key::kHome);
      case SDLK_KP_1: return Extended(key::kEnd);
      case SDLK_KP_9: return Extended(key::kPageUp);
      case SDLK_KP_3: return Extended(key::kPageDown);
      case SDLK_KP_0: return Extended(key::kInsert);
      case SDLK_KP_PERIOD: return Extended(key::kDelete);
      default: break;
    }
  }
  return {};
}

std::string MapTextInput(std::string_view utf8) {
  std::string codes = codepage::Utf8ToCp437(utf8);
  // Bytes below 32 are keys (Enter, Esc, ...), never typed characters.
  std::erase_if(codes, [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  return codes;
}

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
  pointerDrawn_ = false;
  shownScreen_ = nullptr;
  shownDac_ = nullptr;
  // The layout is known before the first pump maps a position: SDL reports a
  // pointer resting over the new window there. Nothing is drawn yet: the
  // first present fills the new framebuffer once.
  relayout();
  watchEndRequests();
  return true;
}

void SdlBackend::watchEndRequests() {
  if (gWatching) return;
  gWatching = this;
  if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  gWakeFd = wakePipe_[1];
  gEndSignal = 0;
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kEndSignals[i], nullptr, &current);
    // A signal ignored at start (nohup) stays ignored.
    gHandlerInstalled[i] = (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_IGN;
    if (!gHandlerInstalled[i]) continue;
    struct sigaction ours {};
    ours.sa_handler = OnEndSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    ::sigaction(kEndSignals[i], &ours, &gPreviousAction[i]);
  }
  display_ = x11::ConnectionOf(window_);
  if (display_.fd >= 0) {
    x11::WatchConnection(&SdlBackend::OnDisplayLost);
    watchConnection();
  }
}

void SdlBackend::watchConnection() {
  // The connection is watched for new data (edge-triggered): data already
  // looked at and left for later does not end the next wait again.
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event connection{};
  connection.events = EPOLLIN | EPOLLET;
  connection.data.fd = display_.fd;
  epoll_event pipe{};
  pipe.events = EPOLLIN;
  pipe.data.fd = wakePipe_[0];
  if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, display_.fd, &connection) != 0 ||
      (wakePipe_[0] >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakePipe_[0], &pipe) != 0)) {
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
  }
}

void SdlBackend::unwatchEndRequests() {
  if (gWatching != this) return;
  RestoreSignalActions();
  x11::UnwatchConnection();
  gWakeFd = -1;
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (epoll_ >= 0) ::close(epoll_);
  epoll_ = -1;
  display_ = {};
  gWatching = nullptr;
}

void SdlBackend::OnDisplayLost() {
  if (gWatching) gWatching->reportTerminate({TerminateRequest::Cause::kDisplayLost, 0});
}

void SdlBackend::reportSignal() {
  const int signal = gEndSignal;
  if (signal == 0 || gWatching != this) return;
  gEndSignal = 0;
  DrainWakePipe(wakePipe_[0]);
  reportTerminate({TerminateRequest::Cause::kSignal, signal});
  // Nobody ended the program: hand the signal on to what was there before us.
  for (std::size_t i = 0; i < kEndSignalCount; ++i) {
    if (kEndSignals[i] != signal || !gHandlerInstalled[i]) continue;
    struct sigaction ours {};
    ::sigaction(signal, &gPreviousAction[i], &ours);
    ::raise(signal);
    ::sigaction(signal, &ours, nullptr);
  }
}

void SdlBackend::close() {
  // From here on signals take their earlier course; the display handler stays
  // until SDL has closed the display.
  if (gWatching == this) RestoreSignalActions();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  shownScreen_ = nullptr;
  shownDac_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also ends its helpers (the D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  videoStarted_ = false;
  unwatchEndRequests();
}

Nanos SdlBackend::now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool SdlBackend::pumpEvents(InputSink& sink) {
  if (!window_) return false;
  reportSignal();
  bool delivered = false;
  bool exposed = false;
  SDL_Event e;
  const bool wasInWindow = pointerInWindow_;
  auto reportMouse = [&](int wx, int wy) {
    MouseState s;
    s.buttons = buttons_;
    WindowToScreen(layout_, wx, wy, s.x, s.y);
    sink.mouse.report(s);
    reportedX_ = s.x;
    reportedY_ = s.y;
    delivered = true;
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        sink.keys.push(key::kEsc);
        delivered = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            sink.keys.push(key::kEsc);
            delivered = true;
            break;
          // At once: positions later in this pump are in the new layout.
          case SDL_WINDOWEVENT_SIZE_CHANGED: relayout(); break;
          case SDL_WINDOWEVENT_EXPOSED: exposed = true; break;
          case SDL_WINDOWEVENT_ENTER: pointerInWindow_ = true; break;
          case SDL_WINDOWEVENT_LEAVE: pointerInWindow_ = false; break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
        delivered = handleKeyDown(sink, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0) || delivered;
        break;
      case SDL_TEXTINPUT:
        for (char c : MapTextInput(e.text.text)) {
          sink.keys.push(static_cast<std::uint8_t>(c));
          delivered = true;
        }
        break;
      case SDL_MOUSEMOTION:
        // SDL's own button state, so that a release it synthesised (the window
        // lost the pointer or the focus) is not missed.
        buttons_ = ButtonsHeld(e.motion.state);
        reportMouse(e.motion.x, e.motion.y);
        // A drag that holds the pointer keeps reporting it outside the window.
        pointerInWindow_ = insideWindow(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::uint16_t bit = ButtonBit(e.button.button);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          buttons_ = static_cast<std::uint16_t>(buttons_ | bit);
        } else {
          buttons_ = static_cast<std::uint16_t>(buttons_ & ~bit);
        }
        reportMouse(e.button.x, e.button.y);
        break;
      }
      default: break;
    }
  }
  if (needsFullRedraw_) {
    redrawAll();
  } else {
    // The drawn pointer goes with the real one: gone while it is outside the
    // window, back where it enters. The program's pointer is not changed.
    if (pointerInWindow_ != wasInWindow) redrawPointer(shownPointer_ && pointerInWindow_, reportedX_, reportedY_);
    if (exposed && surface_) SDL_UpdateWindowSurface(window_);
  }
  return delivered;
}

bool SdlBackend::handleKeyDown(InputSink& sink, std::int32_t key, std::uint16_t mod, bool repeat) {
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
    if (!repeat) toggleFullScreen();
    return false;
  }
  const KeyPress k = MapKeyDown(key, mod);
  switch (k.kind) {
    case KeyPress::Kind::kNone: return false;
    case KeyPress::Kind::kCode: sink.keys.push(k.code); return true;
    case KeyPress::Kind::kExtended: sink.keys.pushExtended(k.code); return true;
  }
  return false;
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
  layout_ = chooseLayout();
  if (layout_.sharp) sharp_.setLayout(layout_);
  if (shownDac_) loadPalette(*shownDac_);
}

void SdlBackend::loadPalette(const ColourDac& dac) {
  if (!surface_) return;
  for (int c = 0; c < 16; ++c) {
    const Rgb v = dac.colour8(c);
    palette_[static_cast<std::size_t>(c)] = SDL_MapRGB(surface_->format, v.r, v.g, v.b);
  }
}

bool SdlBackend::convert(const Rect& r, std::vector<int>& windowRects) {
  if (layout_.sharp) return convertSharp(r, windowRects);
  const int s = layout_.scale;
  const int cx1 = std::max(0, layout_.offsetX + r.x1 * s);
  const int cy1 = std::max(0, layout_.offsetY + r.y1 * s);
  const int cx2 = std::min(surface_->w, layout_.offsetX + (r.x2 + 1) * s);  // exclusive
  const int cy2 = std::min(surface_->h, layout_.offsetY + (r.y2 + 1) * s);
  if (cx1 >= cx2 || cy1 >= cy2) return false;
  const int width = cx2 - cx1;
  rowBuffer_.resize(static_cast<std::size_t>(width));
  int builtRow = -1;
  for (int wy = cy1; wy < cy2; ++wy) {
    const int sy = (wy - layout_.offsetY) / s;
    if (sy != builtRow) {
      const std::uint8_t* src = shownScreen_->row(sy);
      std::uint32_t* out = rowBuffer_.data();
      if (cx1 == layout_.offsetX + r.x1 * s && cx2 == layout_.offsetX + (r.x2 + 1) * s) {
        for (int sx = r.x1; sx <= r.x2; ++sx, out += s) std::fill_n(out, s, palette_[src[sx] & 15]);
      } else {  // cut by the window's edge
        for (int wx = cx1; wx < cx2; ++wx) *out++ = palette_[src[(wx - layout_.offsetX) / s] & 15];
      }
      builtRow = sy;
    }
    StorePixels(surface_, cx1, wy, rowBuffer_.data(), width);
  }
  windowRects.insert(windowRects.end(), {cx1, cy1, width, cy2 - cy1});
  return true;
}

bool SdlBackend::convertSharp(const Rect& r, std::vector<int>& windowRects) {
  Rect w = sharp_.reach(r);
  w.x1 = std::max(0, w.x1);
  w.y1 = std::max(0, w.y1);
  w.x2 = std::min(surface_->w - 1, w.x2);
  w.y2 = std::min(surface_->h - 1, w.y2);
  if (w.empty()) return false;
  sharp_.draw(*shownScreen_, palette_, w, static_cast<std::uint8_t*>(surface_->pixels), surface_->pitch);
  windowRects.insert(windowRects.end(), {w.x1, w.y1, w.width(), w.height()});
  return true;
}

bool SdlBackend::insideWindow(int wx, int wy) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return wx >= 0 && wy >= 0 && wx < w && wy < h;
}

void SdlBackend::redrawPointer(bool show, int px, int py) {
  if (!surface_ || !shownScreen_) return;
  if (!pointerDrawn_ && !show) return;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  std::vector<int> windowRects;
  if (pointerDrawn_) convert(PointerRect(pointerDrawnX_, pointerDrawnY_), windowRects);
  pointerDrawn_ = false;
  if (show) {
    convert(PointerRect(px, py), windowRects);
    drawPointer(px, py);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  updateRects(windowRects);
}

void SdlBackend::updateRects(const std::vector<int>& windowRects) {
  std::vector<SDL_Rect> rects;
  for (std::size_t i = 0; i + 3 < windowRects.size(); i += 4) {
    rects.push_back(SDL_Rect{windowRects[i], windowRects[i + 1], windowRects[i + 2], windowRects[i + 3]});
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void SdlBackend::drawPointer(int px, int py) {
  pointerDrawn_ = true;
  pointerDrawnX_ = px;
  pointerDrawnY_ = py;
  const int s = layout_.scale;
  const std::uint32_t outline = palette_[0], fill = palette_[15];
  rowBuffer_.assign(static_cast<std::size_t>(s), 0);
  for (int r = 0; r < kPointerHeight; ++r) {
    const int sy = py + r;
    if (sy >= kScreenHeight) break;
    for (int c = 0; c < kPointerWidth; ++c) {
      const int sx = px + c;
      const char cell = kPointerShape[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (sx >= kScreenWidth || cell == '.') continue;
      std::fill(rowBuffer_.begin(), rowBuffer_.end(), cell == 'X' ? outline : fill);
      const Span columns = WindowColumns(layout_, sx), rows = WindowRows(layout_, sy);
      const int wx1 = std::max(0, columns.first);
      const int wx2 = std::min(surface_->w, columns.last + 1);
      if (wx1 >= wx2) continue;
      for (int wy = rows.first; wy <= rows.last; ++wy) {
        if (wy < 0 || wy >= surface_->h) continue;
        StorePixels(surface_, wx1, wy, rowBuffer_.data(), wx2 - wx1);
      }
    }
  }
}

void SdlBackend::fillBorder() {
  // Black around the picture.
  const std::uint32_t black = SDL_MapRGB(surface_->format, 0, 0, 0);
  const int w = layout_.width, h = layout_.height;
  const int x = layout_.offsetX, y = layout_.offsetY;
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
  if (!shownScreen_) return;
  needsFullRedraw_ = false;
  pointerDrawn_ = false;
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  fillBorder();
  std::vector<int> ignored;
  convert(Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1}, ignored);
  if (shownPointer_ && pointerInWindow_) drawPointer(shownPointerX_, shownPointerY_);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  SDL_UpdateWindowSurface(window_);
}

void SdlBackend::present(const Frame& frame) {
  if (!window_) return;
  lastPresentAt_ = now();
  const bool hadPointer = shownScreen_ && pointerDrawn_;
  const Rect oldPointer = PointerRect(pointerDrawnX_, pointerDrawnY_);
  shownScreen_ = &frame.screen;
  shownDac_ = &frame.dac;
  shownPointer_ = frame.pointerVisible;
  shownPointerX_ = frame.pointerX;
  shownPointerY_ = frame.pointerY;
  if (frame.coloursChanged) loadPalette(frame.dac);
  if (!surface_ || needsFullRedraw_ || frame.coloursChanged) {
    redrawAll();
    return;
  }

  const bool showPointer = frame.pointerVisible && pointerInWindow_;
  std::vector<Rect> regions = frame.damage;
  if (regions.size() > kMaxUpdateRects) regions = {BoundingBox(regions)};
  if (hadPointer) regions.push_back(oldPointer);
  if (showPointer) regions.push_back(PointerRect(frame.pointerX, frame.pointerY));
  if (regions.empty()) return;

  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  std::vector<int> windowRects;
  for (const Rect& r : regions) convert(r, windowRects);
  pointerDrawn_ = false;
  if (showPointer) drawPointer(frame.pointerX, frame.pointerY);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  updateRects(windowRects);
}

// --- Waiting for input ---

bool SdlBackend::waitForInput(std::optional<Nanos> deadline) {
  if (gEndSignal) return true;
  if (epoll_ >= 0) return waitOnConnection(deadline);  // which looks at the queues first
  return inputQueued() || waitWithSdl(deadline);
}

bool SdlBackend::inputQueued() const {
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || x11::EventsQueued(display_);
}

namespace {

// epoll_wait to the nanosecond where the kernel has epoll_pwait2; a timeout
// below zero waits without one.
int WaitForEvents(int epoll, epoll_event* events, int count, Nanos timeout) {
  static bool precise = true;
  if (precise) {
    timespec ts{static_cast<time_t>(timeout / 1'000'000'000), static_cast<long>(timeout % 1'000'000'000)};
    const int n = ::epoll_pwait2(epoll, events, count, timeout < 0 ? nullptr : &ts, nullptr);
    if (n >= 0 || errno != ENOSYS) return n;
    precise = false;
  }
  const int ms = timeout < 0 ? -1 : static_cast<int>((timeout + kMillisecond - 1) / kMillisecond);
  return ::epoll_wait(epoll, events, count, ms);
}

}  // namespace

bool SdlBackend::waitOnConnection(std::optional<Nanos> deadline) {
  // Pointer motion alone shows first in the next frame: it is left unread
  // until just before then and taken in with what follows in one pump,
  // unless other input comes first. Anything else ends the wait at once.
  std::optional<Nanos> motionDue;
  for (;;) {
    // A round trip of ours (a present) may have read what woke us.
    if (inputQueued()) return true;
    std::optional<Nanos> until = deadline;
    if (motionDue && (!until || *motionDue < *until)) until = motionDue;
    const Nanos t = now();
    if (until && t >= *until) return motionDue.has_value();
    epoll_event events[2];
    const int n = WaitForEvents(epoll_, events, 2, until ? *until - t : -1);
    // A signal of ours ends the wait; another one starts it again.
    if (n < 0) {
      if (gEndSignal || errno != EINTR) return true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd != display_.fd) {
        DrainWakePipe(wakePipe_[0]);
        return true;  // a signal
      }
      if (events[i].events & (EPOLLERR | EPOLLHUP)) return true;  // the display closing
      switch (x11::PeekUnread(display_)) {
        case x11::Unread::kOther: return true;
        case x11::Unread::kMotionOnly:
          if (!motionDue) motionDue = lastPresentAt_ + refreshInterval() - kMotionLead;
          break;
        case x11::Unread::kNothing: break;
      }
    }
  }
}

bool SdlBackend::waitWithSdl(std::optional<Nanos> deadline) {
  // SDL's own wait goes on through a signal, so it is kept short; the last
  // part of a wait sleeps to the absolute deadline.
  for (;;) {
    if (gEndSignal) return true;
    int ms = kSignalCheckMs;
    if (deadline) {
      const Nanos left = *deadline - now();
      if (left <= kSleepMargin) break;
      ms = std::min(ms, static_cast<int>((left - kSleepMargin / 2) / kMillisecond));
    }
    const int woken = SDL_WaitEventTimeout(nullptr, ms);
    // The wait leaves SDL's end-of-poll marker queued; the next poll would
    // stop at it without reading the display, so input that came meanwhile
    // would reach the program only a poll later.
    SDL_FlushEvent(SDL_POLLSENTINEL);
    if (woken == 1) return true;
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(*deadline / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(*deadline % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    if (gEndSignal) return true;
  }
  return false;
}

}  // namespace tesserak::platform
