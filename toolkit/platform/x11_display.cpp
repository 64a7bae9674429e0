#include "platform/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace tesserak::platform::x11 {
namespace {

void (*gLost)() = nullptr;
bool gWatching = false;
XIOErrorHandler gPrevious = nullptr;

int OnIoError(Display* display) {
  if (gLost) gLost();
  return gPrevious ? gPrevious(display) : 0;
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

}  // namespace tesserak::platform::x11
