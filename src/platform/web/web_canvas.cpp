// The canvas's side of the web backend: its size for the stage, and the
// screen and our pointer converted into its pixels.
#include <emscripten.h>

#include <algorithm>

#include "platform/pointer.h"
#include "platform/screen_painter.h"
#include "platform/web/web_backend.h"

namespace tesserak::platform {
namespace {

// More changed rectangles than this go to the canvas as their bounding box.
constexpr std::size_t kMaxPuts = 16;

// A canvas pixel as the bytes red, green, blue, alpha.
std::uint32_t Rgba(const Rgb& c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16 | 0xFF000000u;
}

}  // namespace
}  // namespace tesserak::platform

// The stage's size in device pixels.
EM_JS(void, tk_stage_size, (int* width, int* height), {
  const stage = Module.tk.stage;
  const ratio = window.devicePixelRatio || 1;
  HEAP32[width >> 2] = Math.floor(stage.clientWidth * ratio);
  HEAP32[height >> 2] = Math.floor(stage.clientHeight * ratio);
});

// The canvas's own pixels, and its size on the page in device pixels.
EM_JS(void, tk_set_canvas, (int width, int height, int shownWidth, int shownHeight), {
  const tk = Module.tk;
  const ratio = window.devicePixelRatio || 1;
  tk.canvas.width = width;
  tk.canvas.height = height;
  tk.canvas.style.width = (shownWidth / ratio) + 'px';
  tk.canvas.style.height = (shownHeight / ratio) + 'px';
  tk.layoutWidth = shownWidth;
  tk.layoutHeight = shownHeight;
});

EM_JS(void, tk_put, (const void* pixels, int width, int height, int x, int y, int w, int h), {
  const tk = Module.tk;
  const data = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
  tk.context.putImageData(data, 0, 0, x, y, w, h);
  if (!tk.firstFrame) {
    tk.firstFrame = true;
    performance.mark('tesserak-first-frame');
    tk.canvas.dataset.shown = 'yes';
    if (Module.onFirstFrame) Module.onFirstFrame();
  }
});

// Resolves with 1 when the page hands over input, 0 after timeoutMs (none

namespace tesserak::platform {

void WebBackend::relayout() {
  int width = 0, height = 0;
  tk_stage_size(&width, &height);
  Layout l = LayoutFor(width, height, Scaling::kFill);
  l.offsetX = l.offsetY = 0;  // the page centres the canvas
  if (l.scale == layout_.scale && l.width == layout_.width && l.height == layout_.height && l.sharp == layout_.sharp &&
      !pixels_.empty()) {
    return;
  }
  layout_ = l;
  canvasWidth_ = l.sharp ? l.width : kScreenWidth;
  canvasHeight_ = l.sharp ? l.height : kScreenHeight;
  // Whole: one canvas pixel a screen pixel, and the page scales it up
  // without smoothing.
  painter_.setLayout(l.sharp ? l : Layout{});
  pixels_.assign(static_cast<std::size_t>(canvasWidth_) * static_cast<std::size_t>(canvasHeight_), 0xFF000000u);
  tk_set_canvas(canvasWidth_, canvasHeight_, l.width, l.height);
  needsFullRedraw_ = true;
}

void WebBackend::loadPalette(const ColourDac& dac) {
  std::array<std::uint32_t, 16> colours;
  for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = Rgba(dac.colour8(c));
  painter_.setColours(colours);
}

HostBuffer WebBackend::canvasBuffer() {
  return {reinterpret_cast<std::uint8_t*>(pixels_.data()), canvasWidth_ * 4, canvasWidth_, canvasHeight_, 4};
}

Rect WebBackend::convert(const Rect& r) { return painter_.paint(*shown_.screen, r, canvasBuffer()); }

void WebBackend::show(const Rect& r) {
  if (r.empty()) return;
  tk_put(pixels_.data(), canvasWidth_, canvasHeight_, r.x1, r.y1, r.width(), r.height());
}

void WebBackend::redrawAll() {
  // Nothing shown yet: the first present draws the whole canvas.
  if (!shown_.screen) return;
  needsFullRedraw_ = false;
  painter_.forgetPointer();
  loadPalette(*shown_.dac);
  convert(Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
  if (shown_.pointerVisible && pointerInCanvas_) painter_.paintPointer(shown_.pointerX, shown_.pointerY, canvasBuffer());
  show(Rect{0, 0, canvasWidth_ - 1, canvasHeight_ - 1});
}

void WebBackend::present(const Frame& frame) {
  if (!open_) return;
  const bool hadPointer = shown_.screen && painter_.pointerDrawn();
  const Rect oldPointer = painter_.drawnPointerArea();
  shown_.take(frame);
  if (frame.coloursChanged) needsFullRedraw_ = true;
  if (needsFullRedraw_) {
    redrawAll();
    return;
  }
  // Far-apart changes (a painted cell and the pointer) are sent apart.
  std::vector<Rect> changed;
  for (const Rect& r : frame.damage) changed.push_back(convert(r));
  if (hadPointer) changed.push_back(convert(oldPointer));
  painter_.forgetPointer();
  if (frame.pointerVisible && pointerInCanvas_) {
    changed.push_back(painter_.paintPointer(frame.pointerX, frame.pointerY, canvasBuffer()));
  }
  if (changed.size() > kMaxPuts) {
    Rect all;
    for (const Rect& r : changed) all = Union(all, r);
    changed = {all};
  }
  for (const Rect& r : changed) show(r);
}

void WebBackend::followRealPointer() {
  if (!shown_.screen) return;
  // The drawn pointer goes with the real one; the program's is not changed.
  Rect changed;
  if (painter_.pointerDrawn()) changed = convert(painter_.drawnPointerArea());
  painter_.forgetPointer();
  if (shown_.pointerVisible && pointerInCanvas_) changed = Union(changed, painter_.paintPointer(reportedX_, reportedY_, canvasBuffer()));
  show(changed);
}

}  // namespace tesserak::platform
