// What the SDL window needs of X11 that SDL does not offer: the display
// connection to wait on together with other input, Xlib's handler for a
// connection that breaks, and a title that does not depend on the C locale.
// Kept apart: Xlib's macros clash with our names.
#pragma once

#include <string_view>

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

// Sets the title window managers read: _NET_WM_NAME in UTF-8, and WM_NAME in
// Latin-1 for those that read only that (an em dash as "-", any other
// character outside Latin-1 as "?"). SDL converts through the C library's
// locale, which in a program that never sets one keeps nothing but ASCII
// (and loses memory on the rest). Returns false, doing nothing, when the
// window is not on X11.
bool SetTitle(SDL_Window* window, std::string_view utf8);

}  // namespace tesserak::platform::x11
