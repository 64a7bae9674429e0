/*
 * Finds the X connection behind an SDL window and passes Xlib's report of a broken one to a
 * callback. Xlib keeps one I/O error handler per process, so the callback and the saved handler
 * are globals.
 */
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

Connection ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, XConnectionNumber(info.info.x11.display)};
}

bool EventsQueued(const Connection& connection) {
  auto* display = static_cast<Display*>(connection.display);
  // Counts events Xlib has already read, which a wait on the descriptor would miss.
  return display && XEventsQueued(display, QueuedAlready) > 0;
}

void WatchConnection(void (*lost)()) {
  gLost = lost;
  // A second install would save OnIoError as gPrevious, and it would then call itself without end.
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
