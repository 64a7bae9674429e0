#include "platform/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace tesserak::platform::x11 {
namespace {

void (*gLost)() = nullptr;
bool gWatching = false;
XIOErrorHandler gPrevious = nullptr;

int OnIoError(Display* display) {
  if (gLost) gLost();
  return gPrevious ? gPrevious(display) : 0;
}

// Valid UTF-8 as Latin-1.
std::string Latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += ch <= 0xFF ? static_cast<char>(ch) : ch == 0x2014 ? '-' : '?';
    i += length;
  }
  return out;
}

}  // namespace

int ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return XConnectionNumber(info.info.x11.display);
}

void WatchConnection(void (*lost)()) {
  gLost = lost;
  if (gWatching) return;
  gPrevious = XSetIOErrorHandler(OnIoError);
  gWatching = true;
}

void UnwatchConnection() {
  gLost = nullptr;
  if (!gWatching) return;
  XSetIOErrorHandler(gPrevious);
  gWatching = false;
}

bool SetTitle(SDL_Window* window, std::string_view utf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Window w = info.info.x11.window;
  auto set = [&](Atom property, Atom type, const std::string& text) {
    XChangeProperty(display, w, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  };
  set(XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False), std::string(utf8));
  set(XA_WM_NAME, XA_STRING, Latin1(utf8));
  XFlush(display);
  return true;
}

}  // namespace tesserak::platform::x11
