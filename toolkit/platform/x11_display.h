// What the SDL window needs of X11 that SDL does not offer: the display
// connection to wait on together with other input, and Xlib's handler for a
// connection that breaks. Kept apart: Xlib's macros clash with our names.
#pragma once

struct SDL_Window;

namespace tesserak::platform::x11 {

// The file descriptor of the window's X display connection; -1 when the
// window is not on X11.
int ConnectionFd(SDL_Window* window);

// Calls lost() when an X display connection breaks, from inside the Xlib call
// that found it; if lost() returns, the previous handler runs (Xlib's own ends
// the process). UnwatchConnection puts the previous handler back.
void WatchConnection(void (*lost)());
void UnwatchConnection();

}  // namespace tesserak::platform::x11
