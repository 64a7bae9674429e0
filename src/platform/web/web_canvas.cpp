// The canvas's side of the web backend: its size for the stage, and the
// screen and our pointer converted into its pixels.
#include <emscripten.h>

#include <algorithm>

#include "platform/pointer.h"
#include "platform/web/web_backend.h"

namespace tesserak::platform {
namespace {

// More changed rectangles than this go to the canvas as their bounding box.
constexpr std::size_t kMaxPuts = 16;

Rect PointerRect(int x, int y) {
  return Rect{x, y, std::min(x + kPointerWidth - 1, kScreenWidth - 1),
              std::min(y + kPointerHeight - 1, kScreenHeight - 1)};
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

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
  if (l.sharp) sharp_.setLayout(l);
  pixels_.assign(static_cast<std::size_t>(canvasWidth_) * static_cast<std::size_t>(canvasHeight_), 0xFF000000u);
  tk_set_canvas(canvasWidth_, canvasHeight_, l.width, l.height);
  needsFullRedraw_ = true;
}

void WebBackend::loadPalette(const ColourDac& dac) {
  for (int c = 0; c < 16; ++c) palette_[static_cast<std::size_t>(c)] = Rgba(dac.colour8(c));
}

Rect WebBackend::convert(const Rect& r) {
  if (layout_.sharp) {
    Rect w = sharp_.reach(r);
    w.x1 = std::max(0, w.x1);
    w.y1 = std::max(0, w.y1);
    w.x2 = std::min(canvasWidth_ - 1, w.x2);
    w.y2 = std::min(canvasHeight_ - 1, w.y2);
    if (w.empty()) return {};
    sharp_.draw(*shownScreen_, palette_, w, reinterpret_cast<std::uint8_t*>(pixels_.data()), canvasWidth_ * 4);
    return w;
  }
  // One canvas pixel a screen pixel: the page scales it up without smoothing.
  for (int y = r.y1; y <= r.y2; ++y) {
    const std::uint8_t* src = shownScreen_->row(y);
    std::uint32_t* out = pixels_.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    for (int x = r.x1; x <= r.x2; ++x) out[x] = palette_[src[x] & 15];
  }
  return r;
}

Rect WebBackend::drawPointer(int px, int py) {
  pointerDrawn_ = true;
  pointerDrawnX_ = px;
  pointerDrawnY_ = py;
  Rect changed;
  for (int r = 0; r < kPointerHeight && py + r < kScreenHeight; ++r) {
    for (int c = 0; c < kPointerWidth && px + c < kScreenWidth; ++c) {
      const char cell = kPointerShape[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (cell == '.') continue;
      const std::uint32_t colour = cell == 'X' ? palette_[0] : palette_[15];
      // Each pointer pixel covers the canvas pixels that show its screen pixel.
      const Span columns = layout_.sharp ? WindowColumns(layout_, px + c) : Span{px + c, px + c};
      const Span rows = layout_.sharp ? WindowRows(layout_, py + r) : Span{py + r, py + r};
      for (int y = std::max(0, rows.first); y <= std::min(canvasHeight_ - 1, rows.last); ++y) {
        for (int x = std::max(0, columns.first); x <= std::min(canvasWidth_ - 1, columns.last); ++x) {
          pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(canvasWidth_) + static_cast<std::size_t>(x)] =
              colour;
        }
      }
      changed = Union(changed, Rect{columns.first, rows.first, columns.last, rows.last});
    }
  }
  changed.x1 = std::max(0, changed.x1);
  changed.y1 = std::max(0, changed.y1);
  changed.x2 = std::min(canvasWidth_ - 1, changed.x2);
  changed.y2 = std::min(canvasHeight_ - 1, changed.y2);
  return changed;
}

void WebBackend::show(const Rect& r) {
  if (r.empty()) return;
  tk_put(pixels_.data(), canvasWidth_, canvasHeight_, r.x1, r.y1, r.width(), r.height());
}

void WebBackend::redrawAll() {
  // Nothing shown yet: the first present draws the whole canvas.
  if (!shownScreen_) return;
  needsFullRedraw_ = false;
  pointerDrawn_ = false;
  loadPalette(*shownDac_);
  convert(Rect{0, 0, kScreenWidth - 1, kScreenHeight - 1});
  if (shownPointer_ && pointerInCanvas_) drawPointer(shownPointerX_, shownPointerY_);
  show(Rect{0, 0, canvasWidth_ - 1, canvasHeight_ - 1});
}

void WebBackend::present(const Frame& frame) {
  if (!open_) return;
  const bool hadPointer = shownScreen_ && pointerDrawn_;
  const Rect oldPointer = PointerRect(pointerDrawnX_, pointerDrawnY_);
  shownScreen_ = &frame.screen;
  shownDac_ = &frame.dac;
  shownPointer_ = frame.pointerVisible;
  shownPointerX_ = frame.pointerX;
  shownPointerY_ = frame.pointerY;
  if (frame.coloursChanged) needsFullRedraw_ = true;
  if (needsFullRedraw_) {
    redrawAll();
    return;
  }
  // Far-apart changes (a painted cell and the pointer) are sent apart.
  std::vector<Rect> changed;
  for (const Rect& r : frame.damage) changed.push_back(convert(r));
  if (hadPointer) changed.push_back(convert(oldPointer));
  pointerDrawn_ = false;
  if (frame.pointerVisible && pointerInCanvas_) changed.push_back(drawPointer(frame.pointerX, frame.pointerY));
  if (changed.size() > kMaxPuts) {
    Rect all;
    for (const Rect& r : changed) all = Union(all, r);
    changed = {all};
  }
  for (const Rect& r : changed) show(r);
}


void WebBackend::followRealPointer() {
  if (!shownScreen_) return;
  // The drawn pointer goes with the real one; the program's is not changed.
  Rect changed;
  if (pointerDrawn_) changed = convert(PointerRect(pointerDrawnX_, pointerDrawnY_));
  pointerDrawn_ = false;
  if (shownPointer_ && pointerInCanvas_) changed = Union(changed, drawPointer(reportedX_, reportedY_));
  show(changed);
}

}  // namespace tesserak::platform
