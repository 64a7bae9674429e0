#include "platform/web/web_backend.h"

#include <emscripten.h>

#include "platform/web/browser_keys.h"

namespace tesserak::platform {
namespace {

// One backend serves the page's handlers at a time.
WebBackend* gOpen = nullptr;
char gKeyName[64];  // the key-down's KeyboardEvent.key, written by the page

// The last stretch of a wait is spent giving the browser turns, since its
// timers fire a millisecond or more late.
constexpr Nanos kTimerSlack = 2 * kMillisecond;

}  // namespace
}  // namespace tesserak::platform

// --- The page's side: event handlers that call back in, the wait.

// Installs the handlers; whether the canvas is there.
EM_JS(int, tk_open, (const char* canvasSelector, const char* stageSelector), {
  const canvas = document.querySelector(UTF8ToString(canvasSelector));
  const stage = document.querySelector(UTF8ToString(stageSelector));
  if (!canvas || !stage) return 0;
  const tk = Module.tk = { canvas, stage, context: canvas.getContext('2d'), layoutWidth: 640, layoutHeight: 480,
                           wake: null, waitingForInput: false, waitingForever: false, waitEnds: 0, firstFrame: false };
  const wake = () => { if (tk.wake) tk.wake(); };
  const position = (e) => {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * tk.layoutWidth / r.width),
            Math.floor((e.clientY - r.top) * tk.layoutHeight / r.height)];
  };
  const mouse = (e) => {
    if (e.pointerType === 'touch' && !e.isPrimary) return;
    const [x, y] = position(e);
    _tk_web_mouse(x, y, e.buttons & 7);
    wake();
  };
  tk.handlers = [
    [canvas, 'pointerdown', (e) => {
      // Keys go to the editor once its picture is clicked; a drag that leaves
      // the canvas still reaches it, as a window's does.
      if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
      canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
      mouse(e);
    }],
    [canvas, 'pointermove', mouse],
    [canvas, 'pointerup', mouse],
    [canvas, 'pointercancel', mouse],
    [canvas, 'pointerenter', () => { _tk_web_pointer_inside(1); wake(); }],
    [canvas, 'pointerleave', () => { _tk_web_pointer_inside(0); wake(); }],
    [canvas, 'contextmenu', (e) => e.preventDefault()],
    [document, 'keydown', (e) => {
      const t = e.target;
      if (t && t !== document.body && t.closest && t.closest('input, textarea, select, button, a, dialog')) return;
      if (e.isComposing) return;
      stringToUTF8(e.key, _tk_web_key_name(), 64);
      if (_tk_web_key(e.ctrlKey, e.altKey, e.metaKey)) {
        e.preventDefault();
        wake();
      }
    }],
    [window, 'resize', () => { _tk_web_resize(); wake(); }],
  ];
  for (const h of tk.handlers) h[0].addEventListener(h[1], h[2]);
  tk.resizeObserver = new ResizeObserver(() => { _tk_web_resize(); wake(); });
  tk.resizeObserver.observe(stage);
  return 1;
});

EM_JS(void, tk_close, (), {
  const tk = Module.tk;
  if (!tk) return;
  for (const h of tk.handlers) h[0].removeEventListener(h[1], h[2]);
  tk.resizeObserver.disconnect();
  Module.tk = null;
});

// Waits until input comes (1) or timeoutMs have passed (0; when below 0: only
// input ends it). The page's tests see when the wait ends (waitEnds, on the
// clock of performance.now()).
EM_ASYNC_JS(int, tk_wait, (double timeoutMs), {
  const tk = Module.tk;
  return await new Promise((resolve) => {
    let timer = 0;
    tk.waitingForInput = true;
    tk.waitingForever = timeoutMs < 0;
    tk.waitEnds = timeoutMs < 0 ? Infinity : performance.now() + timeoutMs;
    tk.wake = (woken = 1) => {
      if (timer) clearTimeout(timer);
      tk.wake = null;
      tk.waitingForInput = tk.waitingForever = false;
      resolve(woken);
    };
    if (timeoutMs >= 0) timer = setTimeout(() => tk.wake(0), timeoutMs);
  });
});

// One turn of the browser's event loop: a message to ourselves comes back
// after the input and rendering waiting before it, with no timer's delay.
EM_ASYNC_JS(void, tk_yield, (), {
  const tk = Module.tk;
  if (!tk.channel) {
    tk.channel = new MessageChannel();
    tk.channel.port1.onmessage = () => { const r = tk.yielded; tk.yielded = null; r(); };
  }
  await new Promise((resolve) => { tk.yielded = resolve; tk.channel.port2.postMessage(0); });
});

EM_JS(void, tk_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });

// Ends the current wait as input would.
EM_JS(void, tk_wake, (), {
  if (Module.tk && Module.tk.wake) Module.tk.wake();
});

// --- The page's handlers call these.
extern "C" {

EMSCRIPTEN_KEEPALIVE void tk_web_mouse(int x, int y, int buttons) {
  using tesserak::platform::PageEvent;
  if (tesserak::platform::gOpen) {
    tesserak::platform::gOpen->queue({PageEvent::Kind::kMouse, x, y, static_cast<std::uint16_t>(buttons), 0});
  }
}

EMSCRIPTEN_KEEPALIVE void tk_web_pointer_inside(int inside) {
  using tesserak::platform::PageEvent;
  if (tesserak::platform::gOpen) {
    tesserak::platform::gOpen->queue({inside ? PageEvent::Kind::kEnter : PageEvent::Kind::kLeave});
  }
}

EMSCRIPTEN_KEEPALIVE char* tk_web_key_name() { return tesserak::platform::gKeyName; }

EMSCRIPTEN_KEEPALIVE int tk_web_key(int ctrl, int alt, int meta) {
  using namespace tesserak::platform;
  gKeyName[sizeof gKeyName - 1] = '\0';
  return gOpen && gOpen->keyDown(gKeyName, ctrl != 0, alt != 0, meta != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tk_web_resize() {
  using tesserak::platform::PageEvent;
  if (tesserak::platform::gOpen) tesserak::platform::gOpen->queue({PageEvent::Kind::kResize});
}

EMSCRIPTEN_KEEPALIVE void tk_web_hold_input(int hold) {
  if (tesserak::platform::gOpen) tesserak::platform::gOpen->holdInput(hold != 0);
}

// Input handed over and not yet pumped, for tests that wait for a quiet page.
EMSCRIPTEN_KEEPALIVE int tk_web_events_waiting() {
  return tesserak::platform::gOpen ? tesserak::platform::gOpen->eventsWaiting() : 0;
}

}  // extern "C"

namespace tesserak::platform {

WebBackend::WebBackend(std::string canvasSelector, std::string stageSelector)
    : canvasSelector_(std::move(canvasSelector)), stageSelector_(std::move(stageSelector)) {}

WebBackend::~WebBackend() { close(); }

bool WebBackend::open(std::string& error) {
  if (open_) return true;
  if (gOpen) {
    error = "the page already shows an editor";
    return false;
  }
  if (!tk_open(canvasSelector_.c_str(), stageSelector_.c_str())) {
    error = "the page has no " + canvasSelector_ + " canvas in " + stageSelector_;
    return false;
  }
  open_ = true;
  gOpen = this;
  events_.clear();
  buttons_ = 0;
  pointerInCanvas_ = false;
  painter_.forgetPointer();
  shown_ = {};
  relayout();
  return true;
}

void WebBackend::close() {
  if (!open_) return;
  tk_close();
  open_ = false;
  gOpen = nullptr;
  shown_ = {};
}

Nanos WebBackend::now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

void WebBackend::setTitle(std::string_view utf8) { tk_set_title(std::string(utf8).c_str()); }

void WebBackend::queue(const PageEvent& event) { events_.push_back(event); }

bool WebBackend::keyDown(std::string_view key, bool ctrl, bool alt, bool meta) {
  const BrowserKeyInput input = MapBrowserKey({key, ctrl, alt, meta});
  switch (input.kind) {
    case BrowserKeyInput::Kind::kBrowser: return false;
    case BrowserKeyInput::Kind::kCode: queue({PageEvent::Kind::kKeyCode, 0, 0, 0, input.code}); return true;
    case BrowserKeyInput::Kind::kExtended: queue({PageEvent::Kind::kExtendedKey, 0, 0, 0, input.code}); return true;
    case BrowserKeyInput::Kind::kText:
      for (char c : input.text) queue({PageEvent::Kind::kKeyCode, 0, 0, 0, static_cast<std::uint8_t>(c)});
      return true;  // a character without a code page 437 form is taken and dropped
  }
  return false;
}

int WebBackend::eventsWaiting() const { return static_cast<int>(events_.size()); }

void WebBackend::holdInput(bool hold) {
  held_ = hold;
  if (!hold && !events_.empty()) tk_wake();
}

bool WebBackend::pumpEvents(InputSink& sink) {
  if (!open_ || held_) return false;
  bool delivered = false;
  const bool wasInCanvas = pointerInCanvas_;
  while (!events_.empty()) {
    const PageEvent e = events_.front();
    events_.pop_front();
    switch (e.kind) {
      case PageEvent::Kind::kMouse: {
        MouseState s;
        buttons_ = s.buttons = e.buttons;
        WindowToScreen(layout_, e.x, e.y, s.x, s.y);
        sink.mouse.report(s);
        reportedX_ = s.x;
        reportedY_ = s.y;
        delivered = true;
        break;
      }
      case PageEvent::Kind::kEnter: pointerInCanvas_ = true; break;
      case PageEvent::Kind::kLeave: pointerInCanvas_ = false; break;
      case PageEvent::Kind::kKeyCode: sink.keys.push(e.code); delivered = true; break;
      case PageEvent::Kind::kExtendedKey: sink.keys.pushExtended(e.code); delivered = true; break;
      case PageEvent::Kind::kResize: relayout(); break;
    }
  }
  if (needsFullRedraw_) {
    redrawAll();
  } else if (pointerInCanvas_ != wasInCanvas) {
    followRealPointer();
  }
  return delivered;
}

bool WebBackend::waitForInput(std::optional<Nanos> deadline) {
  for (;;) {
    if (!events_.empty() && !held_) return true;
    if (!deadline) {
      tk_wait(-1);
      return true;
    }
    const Nanos left = *deadline - now();
    if (left <= 0) return false;
    if (left > kTimerSlack) {
      if (tk_wait(static_cast<double>(left - kTimerSlack) / 1e6)) return true;
    } else {
      tk_yield();
    }
  }
}

void WebBackend::yieldToHost() {
  if (open_) tk_yield();
}

}  // namespace tesserak::platform
