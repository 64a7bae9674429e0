/*
 * Carries out graphics, keyboard, delay, colour-port and mouse calls on one in-memory screen and a
 * few queues, while the frame pacer deals with the backend. Drawing calls announce themselves
 * through drew() before they change pixels; key and mouse reads poll the pacer before they look at
 * their queues. Entering graphics mode opens the backend and resets the drawing state, and leaving
 * it closes the backend again. Failures of start-up calls are not thrown but left in lastError_
 * with a detail text. The small stroked font must be registered before a text style can select it.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/fonts.h"

namespace tesserak::platform {
namespace {

constexpr std::array<std::uint8_t, 8> kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

// The pacer is built from the backend, screen, colour registers and queues, so pacer_ must stay
// declared after them in the class.
Platform::Platform(std::unique_ptr<Backend> backend, Options options)
    : backend_(std::move(backend)), options_(options), pacer_(*backend_, screen_, dac_, keys_, mouse_) {
  fillPattern_ = kSolid;
  // onTerminate is looked up when a request arrives, so it may be set or replaced after
  // construction.
  backend_->setTerminateHandler([this](const TerminateRequest& request) {
    if (onTerminate) onTerminate(request);
  });
}

// leaveGraphicsMode() clears open_, so a backend it has already closed is not closed again here.
Platform::~Platform() {
  if (open_) backend_->close();
}

// --- Graphics library ---

void Platform::detectDisplay(std::int16_t& driver, std::int16_t& mode) {
  driver = options_.detectedDriver;
  mode = options_.detectedMode;
}

// Returns the driver number, or the negative error code when refused. Success leaves an earlier
// lastError_ in place.
std::int16_t Platform::registerDriver() {
  if (options_.refuseDriver) {
    lastError_ = graphics_error::kInvalidDriver;
    lastErrorDetail_ = "the built-in display driver was refused";
    return lastError_;
  }
  driverRegistered_ = true;
  return display::kVga;
}

std::int16_t Platform::registerFont(Font font) {
  const bool refused = (font == Font::kSmall && options_.refuseSmallFont) ||
                       (font == Font::kGothic && options_.refuseGothicFont);
  // A number other than the two built-in fonts fails whatever the options say.
  const bool fail = (font != Font::kSmall && font != Font::kGothic) || refused;
  if (fail) {
    lastError_ = graphics_error::kInvalidFont;
    lastErrorDetail_ = font == Font::kSmall    ? "the built-in small stroked font was refused"
                       : font == Font::kGothic ? "the built-in gothic stroked font was refused"
                                               : "there is no built-in font " + std::to_string(static_cast<int>(font));
    return lastError_;
  }
  // Only the small font is remembered, because setTextStyle() can select no other stroked font;
  // gothic just gets its number back.
  if (font == Font::kSmall) smallFontRegistered_ = true;
  return static_cast<std::int16_t>(font);
}

void Platform::enterGraphicsMode(std::int16_t driver, std::int16_t mode, std::string_view) {
  if (driver != display::kVga || mode != display::kVgaHi) {
    lastError_ = graphics_error::kNotDetected;
    lastErrorDetail_ = "no 640 x 480, 16-colour display mode for driver " + std::to_string(driver) +
                       ", mode " + std::to_string(mode);
    return;
  }
  // When already open, the backend is not opened a second time, but the screen, colour registers
  // and drawing state are still reset below. Registered fonts survive. A failed open returns
  // before any of that is touched.
  std::string reason;
  if (!open_ && !backend_->open(reason)) {
    lastError_ = graphics_error::kNotDetected;
    lastErrorDetail_ = reason;
    return;
  }
  open_ = true;
  lastError_ = graphics_error::kOk;
  lastErrorDetail_.clear();
  screen_.clear(0);
  dac_.reset();
  colour_ = 15;
  fillPattern_ = kSolid;
  fillColour_ = 15;
  textFont_ = 0;
  textSize_ = 0;
  pacer_.start();
}

std::string Platform::errorText(std::int16_t code) const {
  std::string text;
  switch (code) {
    case graphics_error::kOk: return "No error";
    case graphics_error::kNoInitGraph: text = "Graphics not initialized"; break;
    case graphics_error::kNotDetected: text = "Graphics display not available"; break;
    case graphics_error::kInvalidDriver: text = "Invalid display driver"; break;
    case graphics_error::kFontNotFound: text = "Font not found"; break;
    case graphics_error::kInvalidFont: text = "Invalid font"; break;
    default: text = "Graphics error (" + std::to_string(code) + ")"; break;
  }
  // The detail belongs to the latest failure only, so other codes get the plain text. If the
  // backend failed to open with "no display", code -2 gives "Graphics display not available: no
  // display".
  if (code == lastError_ && !lastErrorDetail_.empty()) text += ": " + lastErrorDetail_;
  return text;
}

void Platform::leaveGraphicsMode() {
  if (!open_) return;
  // The pacer is stopped while the backend is still open.
  pacer_.stop();
  backend_->close();
  open_ = false;
}

void Platform::line(int x1, int y1, int x2, int y2) {
  drew();
  if (y1 == y2) {
    screen_.fill(std::min(x1, x2), y1, std::max(x1, x2), y1, colour_);
    return;
  }
  if (x1 == x2) {
    screen_.fill(x1, std::min(y1, y2), x1, std::max(y1, y2), colour_);
    return;
  }
  // Bresenham's algorithm for all directions: dx is positive, dy negative, and err holds the
  // balance between them. From (0,0) to (4,2), err starts at 4 - 2 = 2 and the pixels are (0,0),
  // (1,1), (2,1), (3,2), (4,2).
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    screen_.set(x, y, colour_);
    if (x == x2 && y == y2) break;
    // Both tests use this one value, taken before err changes, so a single pass can step in x and
    // y together and make a diagonal move.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Platform::plotPixel(int x, int y, int colour) {
  drew();
  screen_.set(x, y, static_cast<std::uint8_t>(colour & 15));
}

void Platform::setFillPattern(const std::array<std::uint8_t, 8>& pattern, int colour) {
  fillPattern_ = pattern;
  fillColour_ = static_cast<std::uint8_t>(colour & 15);
}

void Platform::bar(int x1, int y1, int x2, int y2) {
  drew();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A solid pattern needs no per-pixel test, so the whole rectangle is filled at once.
  if (fillPattern_ == kSolid) {
    screen_.fill(x1, y1, x2, y2, fillColour_);
    return;
  }
  // Pattern bits that are clear take the background colour 0.
  for (int y = std::max(y1, 0); y <= std::min(y2, kScreenHeight - 1); ++y) {
    // The pattern is anchored to the screen, not to the bar's corner, so adjoining bars continue
    // it without a seam. At x = 10 the bit tested is 0x80 >> 2 = 0x20.
    const std::uint8_t bits = fillPattern_[static_cast<std::size_t>(y & 7)];
    for (int x = std::max(x1, 0); x <= std::min(x2, kScreenWidth - 1); ++x) {
      screen_.set(x, y, (bits & (0x80 >> (x & 7))) ? fillColour_ : 0);
    }
  }
}

void Platform::setTextStyle(int font, int, int size) {
  // An unregistered or unknown font falls back to the 8 x 8 one, number 0. The direction argument
  // is ignored.
  textFont_ = (font == static_cast<int>(Font::kSmall) && smallFontRegistered_) ? font : 0;
  textSize_ = std::clamp(size, 0, 10);
}

void Platform::writeText(int x, int y, std::string_view text) {
  drew();
  if (textFont_ == static_cast<int>(Font::kSmall)) {
    drawTextStroked(x, y, text);
  } else {
    drawTextDefault(x, y, text);
  }
}

void Platform::drawTextDefault(int x, int y, std::string_view text) {
  const auto& font = Font8x8();
  // Size 0 and 1 are 8 x 8; larger sizes scale each pixel.
  const int scale = std::max(textSize_, 1);
  for (char ch : text) {
    // Where char is signed, codes from 128 up would be negative indexes without this cast.
    const Glyph8x8& g = font[static_cast<std::uint8_t>(ch)];
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!(g[static_cast<std::size_t>(r)] & (0x80 >> c))) continue;
        if (scale == 1) {
          screen_.set(x + c, y + r, colour_);
        } else {
          // Each glyph pixel becomes a square: at scale 3, column 2 covers x + 6 to x + 8.
          screen_.fill(x + c * scale, y + r * scale, x + c * scale + scale - 1, y + r * scale + scale - 1,
                       colour_);
        }
      }
    }
    x += 8 * scale;
  }
}

void Platform::drawTextStroked(int x, int y, std::string_view text) {
  std::vector<StrokeSegment> segments;
  StrokedTextSegments(x, y, textSize_, text, segments);
  // Strokes go through line(), so they take the drawing colour and include both end points.
  for (const StrokeSegment& s : segments) line(s.x1, s.y1, s.x2, s.y2);
}

// The corners may come in either order. The full 640 x 480 screen needs 4 + 307200 = 307204 bytes.
std::uint32_t Platform::imageSize(int x1, int y1, int x2, int y2) const {
  const auto w = static_cast<std::uint32_t>(std::abs(x2 - x1) + 1);
  const auto h = static_cast<std::uint32_t>(std::abs(y2 - y1) + 1);
  return 4 + w * h;
}

void Platform::saveImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // A buffer that is too small is left untouched, header included.
  if (buffer.size() < imageSize(x1, y1, x2, y2)) return;
  // Sizes are stored low byte first: a width of 640 is 0x80, 0x02. putImage() reads them back the
  // same way.
  buffer[0] = static_cast<std::uint8_t>(w & 0xFF);
  buffer[1] = static_cast<std::uint8_t>(w >> 8);
  buffer[2] = static_cast<std::uint8_t>(h & 0xFF);
  buffer[3] = static_cast<std::uint8_t>(h >> 8);
  std::size_t i = 4;
  for (int y = y1; y <= y2; ++y) {
    // Pixels off the screen are stored as 0 rather than skipped, which keeps the data in step with
    // the header's width and height.
    for (int x = x1; x <= x2; ++x) buffer[i++] = Framebuffer::onScreen(x, y) ? screen_.at(x, y) : 0;
  }
}

void Platform::putImage(int x, int y, std::span<const std::uint8_t> buffer, int mode) {
  if (buffer.size() < 4) return;
  drew();
  const int w = buffer[0] | (buffer[1] << 8);
  const int h = buffer[2] | (buffer[3] << 8);
  // The size comes from the buffer's own header, so it is checked against the real length before
  // any pixel is read.
  if (buffer.size() < 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
  std::size_t i = 4;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c, ++i) {
      const int px = x + c, py = y + r;
      // Clipped pixels still advance i, through the loop header, so the rest of the image stays
      // aligned.
      if (!Framebuffer::onScreen(px, py)) continue;
      const std::uint8_t src = buffer[i], dst = screen_.at(px, py);
      std::uint8_t out = src;
      // Other modes copy. XOR twice restores the screen: 5 ^ 3 = 6, then 6 ^ 3 = 5. Mode 4 inverts
      // within four bits, turning 5 into 10.
      switch (mode) {
        case 1: out = dst ^ src; break;
        case 2: out = dst | src; break;
        case 3: out = dst & src; break;
        case 4: out = static_cast<std::uint8_t>(~src & 15); break;
        default: break;
      }
      screen_.set(px, py, out);
    }
  }
}

// --- Keyboard and delay ---

bool Platform::keyWaiting() {
  pacer_.poll(FramePacer::Asks::kKey);
  return !keys_.empty();
}

std::uint8_t Platform::readKey() {
  pacer_.poll(FramePacer::Asks::kKey);
  // pop() needs a non-empty queue, so this wait must come first. An extended key takes two calls:
  // 0, then its scan code.
  pacer_.waitForKey();
  return keys_.pop();
}

void Platform::delay(std::uint16_t milliseconds) {
  if (onDelay) onDelay(milliseconds);
  pacer_.delay(milliseconds);
}

// --- Colour registers ---

void Platform::portOut(std::uint16_t port, std::uint8_t value) {
  if (onPortOut) onPortOut(port, value);
  dac_.portOut(port, value);
}

// --- Mouse driver ---

void Platform::mouseInterrupt(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx) {
  switch (ax) {
    case 0:  // reset: installed, three buttons, pointer hidden
      ax = 0xFFFF;
      bx = 3;
      mouse_.reset();
      break;
    case 1: mouse_.show(); break;
    case 2: mouse_.hide(); break;
    case 3: {
      pacer_.poll(FramePacer::Asks::kMouse);
      // Takes one waiting state per call, so a press and release that arrive in the same poll are
      // seen by successive calls.
      const MouseState s = mouse_.query();
      bx = s.buttons;
      cx = static_cast<std::uint16_t>(s.x);
      dx = static_cast<std::uint16_t>(s.y);
      break;
    }
    default: break;
  }
}

}  // namespace tesserak::platform
