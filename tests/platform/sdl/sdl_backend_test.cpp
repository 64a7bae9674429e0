// The SDL backend's window layout; and its event reading, painting and
// signals, in SDL's offscreen video driver.
#include <SDL.h>
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "tests/platform/sdl/signal_later.h"
#include "platform/sdl/x11_display.h"

namespace {

using tesserak::platform::Layout;
using tesserak::platform::LayoutFor;
using tesserak::platform::WindowToScreen;

// The scale is the largest whole number of 640 x 480 screens that fits both ways, and the space
// left over is halved to centre the picture. Both axes share one scale, so the tighter one decides
// it.
TEST(SdlLayout, LargestIntegerScaleCentred) {
  struct Case {
    int w, h;
    Layout want;
  };
  // For 1920 x 1080 the width holds three screens but the height only two, so the scale is 2 and
  // the offsets are (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60. One column short of 2x,
  // 1279 x 960 drops to scale 1, and its odd remainder of 639 halves down to 319.
  const Case cases[] = {
      {640, 480, {1, 0, 0}},     {1280, 960, {2, 0, 0}},    {1279, 960, {1, 319, 240}},
      {1600, 1200, {2, 160, 120}}, {1920, 1080, {2, 320, 60}}, {3840, 2160, {4, 640, 120}},
  };
  for (const Case& c : cases) {
    const Layout l = LayoutFor(c.w, c.h);
    EXPECT_EQ(l.scale, c.want.scale) << c.w << "x" << c.h;
    EXPECT_EQ(l.offsetX, c.want.offsetX) << c.w << "x" << c.h;
    EXPECT_EQ(l.offsetY, c.want.offsetY) << c.w << "x" << c.h;
  }
}

TEST(SdlLayout, WindowPositionsClampToTheScreen) {
  const Layout l = LayoutFor(1920, 1080);  // scale 2 at (320, 60)
  struct Case {
    int wx, wy, x, y;
  };
  // Both window pixels of a 2x pair give one screen pixel: 320 and 321 give 0, 322 gives 1. The
  // last picture column, 1599, gives (1599 - 320) / 2 = 639. Each axis clamps by itself, so (-50,
  // 5000) ends at the left edge and the bottom row.
  const Case cases[] = {
      {320, 60, 0, 0},     {321, 61, 0, 0},     {322, 62, 1, 1},       {1599, 1019, 639, 479},
      {0, 0, 0, 0},        {319, 59, 0, 0},     {1919, 1079, 639, 479}, {-50, 5000, 0, 479},
      {960, 540, 320, 240},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a coordinate left unwritten fails.
    int x = -1, y = -1;
    WindowToScreen(l, c.wx, c.wy, x, y);
    EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
    EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
  }
}

TEST(SdlEvents, InputAfterAWaitIsReadByTheNextPump) {
  // SDL picks its video driver when video starts, so the variable has to be set before open().
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  tesserak::platform::SdlBackend backend;
  std::string error;
  if (!backend.open(error)) GTEST_SKIP() << "no offscreen SDL video driver: " << error;
  tesserak::platform::KeyQueue keys;
  tesserak::platform::MouseDriver mouse;
  tesserak::platform::InputSink sink{keys, mouse};
  // Takes in whatever opening the window queued; an event left over could end the first wait,
  // which is expected to time out.
  backend.pumpEvents(sink);
  for (int round = 0; round < 3; ++round) {
    // A wait that times out, then input arriving before the next pump.
    EXPECT_FALSE(backend.waitForInput(backend.now() + 4 * tesserak::platform::kMillisecond)) << "round " << round;
    // The event goes straight into SDL's queue after the wait has returned false, so the pump has
    // to look there itself and not rely on what the wait found.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(backend.window());
    e.motion.x = 100 + round;
    e.motion.y = 60;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(backend.pumpEvents(sink)) << "round " << round;
    // The x differs in each round, so a position kept from the round before fails. Window x and
    // screen x being equal means the layout here has scale 1 and no left offset.
    EXPECT_EQ(mouse.query().x, 100 + round) << "round " << round;
  }
  backend.close();
}

// Whatever the window surface held before, everything around a sharp
// picture is black once it is presented.
TEST(SdlPresent, TheBordersBesideASharpPictureAreBlack) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TESSERAK_SCALE", "sharp", 1);
  tesserak::platform::SdlBackend backend;
  std::string error;
  if (!backend.open(error)) GTEST_SKIP() << "no offscreen SDL video driver: " << error;
  tesserak::platform::KeyQueue keys;
  tesserak::platform::MouseDriver mouse;
  tesserak::platform::InputSink sink{keys, mouse};
  SDL_SetWindowSize(backend.window(), 1366, 768);
  backend.pumpEvents(sink);
  // Fetched only after the resize, because SDL's window surface does not stay valid when the
  // window changes size.
  SDL_Surface* surface = SDL_GetWindowSurface(backend.window());
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->w, 1366);
  if (surface->format->BytesPerPixel != 4) GTEST_SKIP() << "no 32-bit window surface, so no sharp scaling";
  // White beforehand, so a black border pixel can only come from the present and not from a
  // surface that happened to start as zeros.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));

  tesserak::platform::Framebuffer screen;
  screen.clear(15);
  tesserak::platform::ColourDac dac;
  const std::vector<tesserak::platform::Rect> damage;
  backend.present({screen, dac, false, 0, 0, damage, true});
  // The picture is 1024 x 768 from x 171.
  auto pixel = [&](int x, int y) {
    // Rows are stepped by pitch, in bytes, since a row may be longer than its pixels. SDL_GetRGB
    // undoes the surface's own channel order, so the result is 0xRRGGBB whatever the format.
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    std::uint8_t r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
  };
  // The height sets the scale, 768 / 480 = 1.6, so the picture is 1024 wide with (1366 - 1024) / 2
  // = 171 columns on each side. Columns 170 and 1195 are the border pixels touching it; 0 and 1365
  // are the window's ends.
  for (const int x : {0, 170, 1195, 1365}) EXPECT_EQ(pixel(x, 400), 0) << "x " << x;
  // Guards against a present that blackens everything, picture included.
  EXPECT_EQ(pixel(683, 400), 0xFFFFFF);
  backend.close();
  unsetenv("TESSERAK_SCALE");
}

using tesserak::platform::TerminateRequest;

// Thrown by the terminate handler to carry the request out through pumpEvents, so a test can tell
// a reported signal from a pump that simply returned.
struct Ended {
  TerminateRequest request;
};

void (*HandlerOf(int signal))(int) {
  // With no new action given, sigaction only reads the current one and changes nothing.
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

int gInterrupts = 0;
void CountInterrupt(int) { ++gInterrupts; }

TEST(SdlSignals, ASignalEndsAWaitAndIsReportedAtTheNextPump) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  tesserak::platform::SdlBackend backend;
  std::string error;
  if (!backend.open(error)) GTEST_SKIP() << "no offscreen SDL video driver: " << error;
  backend.setTerminateHandler([](const TerminateRequest& r) { throw Ended{r}; });
  tesserak::platform::KeyQueue keys;
  tesserak::platform::MouseDriver mouse;
  tesserak::platform::InputSink sink{keys, mouse};
  backend.pumpEvents(sink);

  const pid_t child = tesserak::testing::SignalThisProcessSoon(SIGTERM);
  ASSERT_GE(child, 0);
  const auto start = backend.now();
  // With no deadline and no input sent, the signal is what has to end this wait.
  EXPECT_TRUE(backend.waitForInput(std::nullopt));
  EXPECT_LT(backend.now() - start, 2'000 * tesserak::platform::kMillisecond) << "the signal ended the wait";
  waitpid(child, nullptr, 0);
  try {
    backend.pumpEvents(sink);
    ADD_FAILURE() << "the signal was not reported";
  } catch (const Ended& e) {
    EXPECT_EQ(e.request.cause, TerminateRequest::Cause::kSignal);
    EXPECT_EQ(e.request.signal, SIGTERM);
  }
  backend.close();
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL) << "the earlier action is back";
}

TEST(SdlSignals, KeepsAnIgnoredSignalAndHandsAnUnendedOneOn) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Both actions are set before the backend exists, so that it finds them in place when it takes
  // signals over.
  signal(SIGHUP, SIG_IGN);  // as nohup leaves it
  signal(SIGINT, CountInterrupt);
  tesserak::platform::SdlBackend backend;
  std::string error;
  if (!backend.open(error)) GTEST_SKIP() << "no offscreen SDL video driver: " << error;
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  EXPECT_NE(HandlerOf(SIGINT), CountInterrupt);
  int reported = 0;
  backend.setTerminateHandler([&](const TerminateRequest&) { ++reported; });  // returns: nobody ends
  tesserak::platform::KeyQueue keys;
  tesserak::platform::MouseDriver mouse;
  tesserak::platform::InputSink sink{keys, mouse};
  // raise() returns only after the handler has run in this thread, so the count checked next is
  // not a race.
  raise(SIGINT);
  EXPECT_EQ(gInterrupts, 0) << "ours only notes it";
  backend.pumpEvents(sink);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(gInterrupts, 1) << "handed on to the handler before ours";
  EXPECT_NE(HandlerOf(SIGINT), CountInterrupt) << "ours again afterwards";
  backend.close();
  EXPECT_EQ(HandlerOf(SIGINT), CountInterrupt);
  // close() puts back what it found, so the defaults are set by hand; signal actions are shared by
  // the whole process.
  signal(SIGHUP, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace

namespace {

using tesserak::platform::x11::ClassifyUnread;
using tesserak::platform::x11::Unread;

// Servers assign this number at run time, so the classifier takes it as an argument; here it only
// has to differ from the 90 used for another extension.
constexpr int kXInput = 131;  // the extension's major opcode, as the server gave it

// Events as they come over the wire, in the host's byte order.
std::vector<unsigned char> CoreEvent(int type) {
  // In the X protocol, core events and errors take 32 bytes, with the type in the first.
  std::vector<unsigned char> e(32, 0);
  e[0] = static_cast<unsigned char>(type);
  return e;
}
// An X generic event has type 35, its extension in byte 1, a length at byte 4 and its kind at byte
// 8. The length counts 4-byte units past the first 32 bytes, so 26 makes 32 + 104 = 136 bytes.
std::vector<unsigned char> GenericEvent(int extension, std::uint16_t kind, std::uint32_t length) {
  std::vector<unsigned char> e(32 + 4 * length, 0);
  e[0] = 35;
  e[1] = static_cast<unsigned char>(extension);
  std::memcpy(&e[4], &length, sizeof length);
  std::memcpy(&e[8], &kind, sizeof kind);
  return e;
}
std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Motion alone may be left until the next frame while other input ends a wait at once, so anything
// unknown or incomplete has to count as kOther; a press taken for motion would be answered late.
TEST(X11Unread, TellsPointerMotionAloneFromAnyOtherInput) {
  // The 0x80 bit marks an event sent by another client and has to be masked off before the type is
  // compared.
  const auto motion = CoreEvent(6), sentMotion = CoreEvent(6 | 0x80);
  const auto xiMotion = GenericEvent(kXInput, 6, 26), rawMotion = GenericEvent(kXInput, 17, 4);
  // The other extension's event has the same kind, 6, as XInput motion, so the kind means nothing
  // until the opcode matches.
  const auto rawPress = GenericEvent(kXInput, 15, 2), otherExtension = GenericEvent(90, 6, 2);
  const auto press = CoreEvent(4), release = CoreEvent(5), key = CoreEvent(2), enter = CoreEvent(7);
  const auto reply = CoreEvent(1), error = CoreEvent(0);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    Unread want;
  };
  // The joined cases need each event's full length to be stepped over: the release after XInput
  // motion starts at byte 136, not 32. The 64-byte cut holds a whole header but only part of the
  // 136 bytes it announces.
  const std::vector<Case> cases = {
      {"nothing", {}, Unread::kNothing},
      {"core motion", motion, Unread::kMotionOnly},
      {"motion sent by a client", sentMotion, Unread::kMotionOnly},
      {"XInput motion", xiMotion, Unread::kMotionOnly},
      {"a run of motion of both kinds", Join({xiMotion, rawMotion, motion, xiMotion}), Unread::kMotionOnly},
      {"a press", press, Unread::kOther},
      {"motion, then a release", Join({xiMotion, release}), Unread::kOther},
      {"a raw press after motion", Join({motion, rawPress}), Unread::kOther},
      {"a key", key, Unread::kOther},
      {"the pointer entering", Join({enter, motion}), Unread::kOther},
      {"a reply", reply, Unread::kOther},
      {"an error", error, Unread::kOther},
      {"another extension's event", otherExtension, Unread::kOther},
      {"part of an event", std::vector<unsigned char>(motion.begin(), motion.begin() + 20), Unread::kOther},
      {"part of a generic event", std::vector<unsigned char>(xiMotion.begin(), xiMotion.begin() + 64), Unread::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyUnread(c.bytes.data(), static_cast<long>(c.bytes.size()), false, kXInput), c.want) << c.name;
  }
  // More than was looked at may follow; without XInput its events are not known.
  EXPECT_EQ(ClassifyUnread(motion.data(), 32, true, kXInput), Unread::kOther);
  EXPECT_EQ(ClassifyUnread(xiMotion.data(), static_cast<long>(xiMotion.size()), false, -1), Unread::kOther);
}

}  // namespace
