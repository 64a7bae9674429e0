// The SDL backend's wait on a real X display (run under Xvfb by
// tests/e2e/under_xvfb.sh): input that Xlib has already read ends it, no
// deadline means only input or a signal ends it, a deadline ends it on time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/sdl/sdl_backend.h"
#include "tests/platform/sdl/signal_later.h"

// After our headers: Xlib's macros would clash with them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using tesserak::platform::kMillisecond;
using tesserak::platform::Nanos;

// The real backend, with frames as far apart as a test asks.
class Backend : public tesserak::platform::SdlBackend {
 public:
  Nanos refresh = 0;  // 0: the display's
  Nanos refreshInterval() override { return refresh ? refresh : SdlBackend::refreshInterval(); }
};

struct Window {
  Backend backend;
  tesserak::platform::KeyQueue keys;
  tesserak::platform::MouseDriver mouse;
  tesserak::platform::InputSink sink{keys, mouse};
  Display* display = nullptr;  // the backend's connection
  ::Window id = 0;

  bool open() {
    unsetenv("SDL_VIDEODRIVER");
    std::string error;
    if (!backend.open(error)) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(backend.window(), &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    // What start-up sent is taken in.
    while (backend.waitForInput(backend.now() + 100 * kMillisecond)) backend.pumpEvents(sink);
    return true;
  }
};

// A pointer motion, or a press of the left button, over the window at (x, y),
// sent from another connection.
void SendPointer(::Window window, int type, int x, int y) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XEvent e{};
  e.xbutton.type = type;
  e.xbutton.display = other;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(other);
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.same_screen = True;
  if (type == ButtonPress) e.xbutton.button = Button1;
  XSendEvent(other, window, False, type == ButtonPress ? ButtonPressMask : PointerMotionMask, &e);
  XSync(other, False);
  XCloseDisplay(other);
}
void SendMotion(::Window window, int x, int y) { SendPointer(window, MotionNotify, x, y); }

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

TEST(SdlX11Wait, EventsXlibHasAlreadyReadEndTheWait) {
  Window w;
  if (!w.open()) GTEST_SKIP() << "no X display";
  const int fd = ConnectionNumber(w.display);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    SendMotion(w.id, 100 + 10 * round, 60);
    ASSERT_TRUE(Readable(fd, 5000)) << "the motion did not come";
    // A round trip (as a present makes) reads the motion into Xlib's queue:
    // the connection has nothing more to read, yet input is there.
    XSync(w.display, False);
    ASSERT_FALSE(Readable(fd, 0));
    const Nanos start = w.backend.now();
    EXPECT_TRUE(w.backend.waitForInput(start + 3'000 * kMillisecond));
    EXPECT_LT(w.backend.now() - start, 1'000 * kMillisecond);
    EXPECT_TRUE(w.backend.pumpEvents(w.sink));
    // Positions are in screen pixels: half the window's at 2x, the same at 1x.
    const auto s = w.mouse.query();
    EXPECT_TRUE(s.x == 100 + 10 * round || s.x == (100 + 10 * round) / 2) << s.x;
  }
}

TEST(SdlX11Wait, WithoutADeadlineOnlyInputEndsTheWait) {
  Window w;
  if (!w.open()) GTEST_SKIP() << "no X display";
  std::thread sender([id = w.id] {
    const timespec pause{0, 150'000'000};
    nanosleep(&pause, nullptr);
    SendMotion(id, 200, 100);
  });
  const Nanos start = w.backend.now();
  EXPECT_TRUE(w.backend.waitForInput(std::nullopt));
  EXPECT_GE(w.backend.now() - start, 100 * kMillisecond) << "it did not wait for the input";
  sender.join();
  EXPECT_TRUE(w.backend.pumpEvents(w.sink));
  EXPECT_TRUE(w.mouse.statesWaiting());
}

TEST(SdlX11Wait, ADeadlineWithNoInputEndsTheWaitThen) {
  Window w;
  if (!w.open()) GTEST_SKIP() << "no X display";
  for (Nanos ms : {1, 7, 30}) {
    const Nanos deadline = w.backend.now() + ms * kMillisecond;
    EXPECT_FALSE(w.backend.waitForInput(deadline));
    EXPECT_GE(w.backend.now(), deadline);
  }
}

TEST(SdlX11Wait, MotionAloneIsTakenInAtTheNextFrameAndOtherInputAtOnce) {
  Window w;
  if (!w.open()) GTEST_SKIP() << "no X display";
  w.backend.refresh = 1'000 * kMillisecond;
  tesserak::platform::Framebuffer screen;
  tesserak::platform::ColourDac dac;
  const std::vector<tesserak::platform::Rect> damage;
  const tesserak::platform::Frame frame{screen, dac, false, 0, 0, damage, true};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Nanos shown = w.backend.now();  // the next frame is due a refresh after the present begins
    w.backend.present(frame);
    // Motion right after a frame waits for the next one, and comes in one go.
    for (int i = 0; i < 3; ++i) SendMotion(w.id, 300 + 10 * i, 200);
    const Nanos deadline = shown + 5'000 * kMillisecond;
    EXPECT_TRUE(w.backend.waitForInput(deadline));
    EXPECT_GE(w.backend.now(), shown + 999 * kMillisecond);  // taken in just before the frame
    EXPECT_LT(w.backend.now(), deadline);
    EXPECT_TRUE(w.backend.pumpEvents(w.sink));
    EXPECT_FALSE(w.backend.waitForInput(w.backend.now())) << "all of it came in one pump";
    w.mouse.query();
    // A press does not wait for the frame, with motion before it or not.
    const Nanos pressed = w.backend.now();
    w.backend.present(frame);
    if (round == 1) SendMotion(w.id, 330, 200);
    SendPointer(w.id, ButtonPress, 340, 200);
    EXPECT_TRUE(w.backend.waitForInput(pressed + 5'000 * kMillisecond));
    EXPECT_LT(w.backend.now() - pressed, 700 * kMillisecond);
    EXPECT_TRUE(w.backend.pumpEvents(w.sink));
    while (w.mouse.statesWaiting()) w.mouse.query();
    EXPECT_EQ(w.mouse.current().buttons, tesserak::platform::mouse_button::kLeft);
  }
}

TEST(SdlX11Wait, ASignalEndsAWaitWithoutADeadline) {
  signal(SIGHUP, [](int) {});  // handed on to this when nobody ends the program
  Window w;
  if (!w.open()) GTEST_SKIP() << "no X display";
  int reported = 0;
  w.backend.setTerminateHandler([&](const tesserak::platform::TerminateRequest&) { ++reported; });
  const pid_t child = tesserak::testing::SignalThisProcessSoon(SIGHUP);
  ASSERT_GE(child, 0);
  EXPECT_TRUE(w.backend.waitForInput(std::nullopt));
  waitpid(child, nullptr, 0);
  w.backend.pumpEvents(w.sink);
  EXPECT_EQ(reported, 1);
  w.backend.close();
  signal(SIGHUP, SIG_DFL);
}

}  // namespace
