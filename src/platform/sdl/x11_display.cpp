/*
 * Reaches past SDL to the X11 connection under its window, to look at input before it is read, to
 * hear of a lost connection and to set the title. A waiting caller takes a Connection from
 * ConnectionOf, asks EventsQueued about events Xlib has already read, then PeekUnread about bytes
 * still in the socket; neither consumes anything. The I/O error hook is shared by the whole
 * process, so WatchConnection and UnwatchConnection work as a pair.
 */
#include "platform/sdl/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <string>

#include "codepage/codepage.h"

namespace tesserak::platform::x11 {
namespace {

void (*gLost)() = nullptr;
bool gWatching = false;
XIOErrorHandler gPrevious = nullptr;

// Xlib normally ends the process once this handler returns, and the earlier handler may not return
// at all, so gLost is called first.
int OnIoError(Display* display) {
  if (gLost) gLost();
  return gPrevious ? gPrevious(display) : 0;
}

// Valid UTF-8 as Latin-1.
std::string Latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t ch = '?';
    // Advancing by at least one byte keeps the loop from standing still when nothing is decoded;
    // ch then keeps its '?'. The bytes C3 A9 become the single byte E9.
    const std::size_t length = std::max<std::size_t>(1, codepage::DecodeUtf8(utf8, i, ch));
    out += ch <= 0xFF ? static_cast<char>(ch) : ch == 0x2014 ? '-' : '?';
    i += length;
  }
  return out;
}

// What SDL knows of the window's X11 side; false for another window system.
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL checks this version before it fills in the structure, so it must be set first.
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

// The Display remains SDL's and is usable only while SDL keeps it open. The extension's number is
// what generic events carry in byte 1; -1 makes the classifier take none of them for motion.
Connection ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return {};
  Display* display = info.info.x11.display;
  Connection connection{display, XConnectionNumber(display)};
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &connection.inputExtension, &event, &error)) {
    connection.inputExtension = -1;
  }
  return connection;
}

bool EventsQueued(const Connection& connection) {
  auto* display = static_cast<Display*>(connection.display);
  // QueuedAlready neither reads the socket nor flushes requests, so this cannot block.
  return display && XEventsQueued(display, QueuedAlready) > 0;
}

Unread ClassifyUnread(const unsigned char* bytes, long count, bool full, int inputExtension) {
  // An event is 32 bytes, its type in the first byte (the top bit marks one
  // sent by a client). A generic event (an extension's) is longer by four
  // times the length in bytes 4 to 7, and names its extension in byte 1 and
  // its kind in bytes 8 and 9. Replies (type 1) and errors (0) are not input.
  constexpr long kEventSize = 32;
  constexpr int kGenericEvent = 35;
  constexpr int kXiMotion = 6, kXiRawMotion = 17;
  if (count <= 0) return Unread::kNothing;
  // A full buffer may have cut off an event or left more behind it, so motion alone cannot be
  // concluded.
  if (full) return Unread::kOther;
  for (long i = 0; i < count;) {
    if (count - i < kEventSize) return Unread::kOther;
    const int type = bytes[i] & 0x7F;
    long size = kEventSize;
    bool motion = type == MotionNotify;
    if (type == kGenericEvent) {
      std::uint32_t length;
      std::uint16_t kind;
      std::memcpy(&length, bytes + i + 4, sizeof length);
      std::memcpy(&kind, bytes + i + 8, sizeof kind);
      // Checked before multiplying, so that a huge length cannot overflow size. A length of 12
      // gives 32 + 48 = 80 bytes.
      if (length > static_cast<std::uint32_t>(count)) return Unread::kOther;
      size += 4 * static_cast<long>(length);
      motion = inputExtension >= 0 && bytes[i + 1] == inputExtension && (kind == kXiMotion || kind == kXiRawMotion);
    }
    // One packet that is not motion, or is incomplete, decides for the whole buffer; replies and
    // errors count here too. In doubt the caller wakes and pumps.
    if (!motion || count - i < size) return Unread::kOther;
    i += size;
  }
  return Unread::kMotionOnly;
}

Unread PeekUnread(const Connection& connection) {
  unsigned char bytes[4096];
  // Peeking leaves the bytes for Xlib, which would otherwise lose its place in the stream.
  const ssize_t n = ::recv(connection.fd, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Unread::kNothing : Unread::kOther;
  if (n == 0) return Unread::kOther;  // closed by the server
  return ClassifyUnread(bytes, n, static_cast<std::size_t>(n) == sizeof bytes, connection.inputExtension);
}

void WatchConnection(void (*lost)()) {
  gLost = lost;
  // A second call only replaces the callback. Installing again would make OnIoError its own
  // gPrevious and recurse without end.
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

// Writes the title as UTF-8 and again as Latin-1 for readers of the older property. False sends
// the caller to SDL's own title call.
bool SetTitle(SDL_Window* window, std::string_view utf8) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return false;
  Display* display = info.info.x11.display;
  const Window w = info.info.x11.window;
  auto set = [&](Atom property, Atom type, const std::string& text) {
    XChangeProperty(display, w, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  };
  set(XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False), std::string(utf8));
  set(XA_WM_NAME, XA_STRING, Latin1(utf8));
  // Xlib buffers requests, so without this the title could wait for later traffic.
  XFlush(display);
  return true;
}

}  // namespace tesserak::platform::x11
