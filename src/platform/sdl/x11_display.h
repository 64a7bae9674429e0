// What the SDL window needs of X11 that SDL does not offer: the display
// connection to wait on together with other input, Xlib's handler for a
// connection that breaks, and a title that does not depend on the C locale.
// Kept apart: Xlib's macros clash with our names.
#pragma once

#include <string_view>

struct SDL_Window;

namespace tesserak::platform::x11 {

// The window's X display connection; none (fd -1) when the window is not on X11.
struct Connection {
  void* display = nullptr;  // Xlib's Display
  int fd = -1;
  int inputExtension = -1;  // the major opcode of XInput, whose events SDL takes motion from
};
Connection ConnectionOf(SDL_Window* window);

// Whether Xlib holds events it has already read from the connection (a round
// trip reads what came before its reply): a wait on the descriptor would not
// see them. Does no I/O.
bool EventsQueued(const Connection& connection);

// What waits unread on the connection, looked at without taking it: nothing,
// pointer motion alone, or anything else (other events, replies, errors, a
// part of one, more than is looked at, or the connection closed).
enum class Unread { kNothing, kMotionOnly, kOther };
Unread PeekUnread(const Connection& connection);
// The same for bytes of the X protocol's wire format in the host's byte
// order; full: the bytes looked at were as many as could be (for the tests).
Unread ClassifyUnread(const unsigned char* bytes, long count, bool full, int inputExtension);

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
