// The platform the screen toolkit stands on: a 640 x 480, 16-colour graphics
// library, the keyboard and delay services, the colour-register ports and the
// mouse driver, all over one display backend. When it pumps the backend,
// presents and waits is its frame pacer's part.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/frame_pacer.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace tesserak::platform {

// Last error codes of the graphics library.
namespace graphics_error {
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kNoInitGraph = -1;
inline constexpr std::int16_t kNotDetected = -2;
inline constexpr std::int16_t kInvalidDriver = -4;
inline constexpr std::int16_t kFontNotFound = -8;
inline constexpr std::int16_t kInvalidFont = -13;
}  // namespace graphics_error

class Platform {
 public:
  // The emulated PC as the graphics library's start-up finds it: which display
  // it detects, and whether it takes the built-in driver and each built-in
  // stroked font. By default a VGA that takes them all; tests change them to
  // reach start-up's failures.
  struct Options {
    std::int16_t detectedDriver = display::kVga;
    std::int16_t detectedMode = display::kVgaHi;
    bool refuseDriver = false;
    bool refuseSmallFont = false;
    bool refuseGothicFont = false;
  };

  explicit Platform(std::unique_ptr<Backend> backend) : Platform(std::move(backend), Options{}) {}
  Platform(std::unique_ptr<Backend> backend, Options options);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // --- Graphics library ---
  void detectDisplay(std::int16_t& driver, std::int16_t& mode);
  std::int16_t registerDriver();           // the built-in EGA/VGA driver
  std::int16_t registerFont(Font font);    // a built-in stroked font
  void enterGraphicsMode(std::int16_t driver, std::int16_t mode, std::string_view searchPath);
  std::int16_t lastError() const { return lastError_; }
  std::string errorText(std::int16_t code) const;
  void leaveGraphicsMode();
  bool inGraphicsMode() const { return open_; }

  void setColour(int colour) { colour_ = static_cast<std::uint8_t>(colour & 15); }
  int colour() const { return colour_; }
  void line(int x1, int y1, int x2, int y2);  // both ends included, drawing colour
  void plotPixel(int x, int y, int colour);
  void setFillPattern(const std::array<std::uint8_t, 8>& pattern, int colour);
  void bar(int x1, int y1, int x2, int y2);   // filled, no outline
  void setTextStyle(int font, int direction, int size);
  int textFont() const { return textFont_; }
  int textSize() const { return textSize_; }
  void writeText(int x, int y, std::string_view text);  // glyph pixels only

  // Saved images: a 4-byte header (width and height) and one byte a pixel.
  std::uint32_t imageSize(int x1, int y1, int x2, int y2) const;
  void saveImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const;
  void putImage(int x, int y, std::span<const std::uint8_t> buffer, int mode);

  // --- Keyboard and delay ---
  bool keyWaiting();
  std::uint8_t readKey();  // waits for a key
  void delay(std::uint16_t milliseconds);

  // --- Colour registers ---
  void portOut(std::uint16_t port, std::uint8_t value);

  // --- Mouse driver: functions 1 (show), 2 (hide) and 3 (buttons and position) ---
  void mouseInterrupt(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx);

  // --- The window around the screen: its title, in UTF-8 ---
  void setWindowTitle(std::string_view utf8) { backend_->setTitle(utf8); }

  // --- Inspection and hooks, for the toolkit, the backends and the tests ---
  const Framebuffer& screen() const { return screen_; }
  Framebuffer& screen() { return screen_; }
  const ColourDac& dac() const { return dac_; }
  const MouseDriver& mouse() const { return mouse_; }
  KeyQueue& keys() { return keys_; }
  Backend& backend() { return *backend_; }
  Nanos now() { return backend_->now(); }

  // Saved screen areas not yet restored (kept by the toolkit's SaveArea and RestoreArea).
  int& liveSavedAreas() { return liveSavedAreas_; }

  std::function<void(std::uint16_t port, std::uint8_t value)> onPortOut;
  std::function<void(std::uint16_t milliseconds)> onDelay;
  // Called when the program is asked to end at once (a termination signal,
  // the display lost), from whatever wait of the program pumps the backend
  // then. It is expected not to return; without it, or when it returns, the
  // backend's default applies (see Backend::setTerminateHandler).
  TerminateHandler onTerminate;

  // Presents now if anything changed, regardless of the refresh interval.
  void flush() { pacer_.flush(); }
  // The program's own work between its polls (see FramePacer::Errand); none
  // to stop it.
  void setErrand(FramePacer::Errand errand) { pacer_.setErrand(std::move(errand)); }

 private:
  void drew() { pacer_.drew(); }
  void drawTextDefault(int x, int y, std::string_view text);
  void drawTextStroked(int x, int y, std::string_view text);

  std::unique_ptr<Backend> backend_;
  Options options_;
  Framebuffer screen_;
  ColourDac dac_;
  KeyQueue keys_;
  MouseDriver mouse_;
  FramePacer pacer_;

  bool open_ = false;
  bool driverRegistered_ = false;
  bool smallFontRegistered_ = false;
  std::int16_t lastError_ = 0;
  std::string lastErrorDetail_;
  std::uint8_t colour_ = 15;
  std::array<std::uint8_t, 8> fillPattern_{};
  std::uint8_t fillColour_ = 15;
  int textFont_ = 0;
  int textSize_ = 0;
  int liveSavedAreas_ = 0;
};

}  // namespace tesserak::platform
