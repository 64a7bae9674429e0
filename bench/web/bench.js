// The web edition's figures beside a bare canvas page that only waits for
// input (floor/index.html), each the median of several runs:
//   transfer size (gzipped html, css, js, wasm), navigation to the first full
//   frame, idle CPU and wake-ups over 10 s (at start, and with unsaved work
//   once its recovery copy is kept), mouse-down to the drawn frame
//   (p99 of 200 presses), and the exit fade, a message box and a press
//   animation against the desktop's durations.
// Run by bench/web/run.sh.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { serveSite, launch, waitQuiet, waitIdle, screenPoint } = require('../../tests/web/lib/browser.js');

const RUNS = Number(process.env.TESSERAK_BENCH_RUNS || 5);
const IDLE_SECONDS = 10;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(p * values.length) - 1)];

function gzippedSize(folder, files) {
  return files.reduce((sum, f) => sum + zlib.gzipSync(fs.readFileSync(path.join(folder, f)), { level: 9 }).length, 0);
}

// Counts the page's timers, animation frames and posted messages, and notes
// every canvas write with its time and rectangle.
function instrument() {
  const counts = { timeouts: 0, intervals: 0, frames: 0, messages: 0 };
  const puts = [];
  const wrap = (object, name, key) => {
    const original = object[name];
    object[name] = function (...args) { counts[key] += 1; return original.apply(this, args); };
  };
  wrap(window, 'setTimeout', 'timeouts');
  wrap(window, 'setInterval', 'intervals');
  wrap(window, 'requestAnimationFrame', 'frames');
  wrap(MessagePort.prototype, 'postMessage', 'messages');
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (data, dx, dy, x = 0, y = 0, w = data.width, h = data.height) {
    const result = put.call(this, data, dx, dy, x, y, w, h);
    puts.push({ t: performance.now(), x, y, w, h });
    return result;
  };
  // The press as the page's first handler sees it, and as the browser stamped it.
  let pressed = 0, stamped = 0, released = 0;
  window.addEventListener('pointerdown', (e) => { pressed = performance.now(); stamped = e.timeStamp; }, true);
  window.addEventListener('pointerup', () => { released = performance.now(); }, true);
  window.benchProbe = { counts, puts, pressedAt: () => pressed, stampedAt: () => stamped, releasedAt: () => released };
}

// CPU seconds of the browser and every process below it.
function browserCpu(profile) {
  const stats = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      return { pid: Number(pid), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), cmdline };
    } catch {
      return null;
    }
  }).filter(Boolean);
  const roots = stats.filter((s) => s.cmdline.includes('--user-data-dir=' + profile) && !s.cmdline.includes('--type='));
  const mine = new Set(roots.map((s) => s.pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats) if (!mine.has(s.pid) && mine.has(s.ppid)) { mine.add(s.pid); grew = true; }
  }
  return stats.filter((s) => mine.has(s.pid)).reduce((sum, s) => sum + s.ticks, 0) / 100;
}

async function openPage(context, url, editor) {
  const page = await context.newPage();
  page.on('dialog', (d) => d.accept().catch(() => {}));  // the warning of unsaved painting, at a reload
  await page.addInitScript(instrument);
  await page.goto(url);
  if (editor) await waitQuiet(page);
  else await page.waitForFunction(() => performance.getEntriesByName('tesserak-first-frame').length === 1);
  return page;
}

async function firstFrame(page) {
  return page.evaluate(() => performance.getEntriesByName('tesserak-first-frame')[0].startTime);
}

async function idle(page, profile) {
  await page.mouse.move(1, 1);
  await new Promise((r) => setTimeout(r, 500));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const before = await page.evaluate(() => ({ ...benchProbe.counts }));
  const cpu = browserCpu(profile);
  const task = await mainThreadSeconds(cdp);
  const start = Date.now();
  await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
  const seconds = (Date.now() - start) / 1000;
  const share = (browserCpu(profile) - cpu) / seconds;
  const mainThread = (await mainThreadSeconds(cdp) - task) / seconds;
  const after = await page.evaluate(() => ({ ...benchProbe.counts }));
  const wakeups = Object.keys(after).reduce((sum, k) => sum + after[k] - before[k], 0);
  await cdp.detach();
  return { cpu: share, mainThread, wakeups };
}

// Presses on 200 cells of the grid, the pointer resting there for more than
// a refresh first; milliseconds from each press, as handled and as stamped,
// to the first canvas write after it.
async function latencies(page, editor) {
  const handled = [], stamped = [];
  for (let i = 0; i < 200; ++i) {
    const x = editor ? 182 + 5 * (i % 40) : 100 + (i % 100) * 4;
    const y = editor ? 132 + 5 * Math.floor(i / 40) : 100 + Math.floor(i / 100) * 8;
    const p = await screenPoint(page, x, y);
    await page.mouse.move(p.x, p.y);
    if (editor) await waitQuiet(page);
    await new Promise((r) => setTimeout(r, 25));
    await page.evaluate(() => { benchProbe.puts.length = 0; });
    await page.mouse.down();
    await page.waitForFunction(() => benchProbe.puts.some((e) => e.t >= benchProbe.pressedAt()));
    const [h, s] = await page.evaluate(() => {
      const drawn = benchProbe.puts.find((e) => e.t >= benchProbe.pressedAt()).t;
      return [drawn - benchProbe.pressedAt(), drawn - benchProbe.stampedAt()];
    });
    handled.push(h);
    stamped.push(s);
    await page.mouse.up();
    if (editor) await waitQuiet(page);
  }
  return { handled: percentile(handled, 0.99), stamped: percentile(stamped, 0.99) };
}

// The page's main thread: seconds of its tasks (Chromium's own count).
async function mainThreadSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

function intersects(e, box) {
  return e.x <= box.x2 && e.x + e.w - 1 >= box.x1 && e.y <= box.y2 && e.y + e.h - 1 >= box.y1 &&
    !(e.w === 640 && e.h === 480);
}

async function clickAt(page, x, y) {
  const p = await screenPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.up();
}

// A message box left alone ("No Icon Found !" for Invert Color on a blank icon), and
// the press animation and exit fade of QUIT, from the canvas writes.
async function timings(page) {
  await page.evaluate(() => { benchProbe.puts.length = 0; });
  await clickAt(page, 562, 391);
  await page.mouse.move(1, 1);
  await page.waitForFunction(() => Module.tk && Module.tk.waitingForever, null, { timeout: 10000, polling: 100 });
  const box = { x1: 230, y1: 180, x2: 390, y2: 210 };
  const boxPuts = await page.evaluate(() => benchProbe.puts);
  const shown = boxPuts.filter((e) => intersects(e, box));
  const messageBox = (shown[shown.length - 1].t - shown[0].t) / 1000;

  await page.evaluate(() => { benchProbe.puts.length = 0; });
  await clickAt(page, 260, 40);
  await page.mouse.move(1, 1);
  await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: 10000 });
  const quit = await page.evaluate(() => ({ puts: benchProbe.puts, ended: Number(document.body.dataset.endedAt),
                                            released: benchProbe.releasedAt() }));
  // The animation starts at the release (the pointer drawn over the button
  // before it is no part of it).
  const frame = { x1: 240, y1: 25, x2: 280, y2: 55 };
  const pressed = quit.puts.filter((e) => e.t >= quit.released && intersects(e, frame));
  const full = quit.puts.filter((e) => e.w === 640 && e.h === 480);
  return {
    messageBox,
    press: (full[0].t - pressed[0].t) / 1000,
    fade: (quit.ended - full[0].t) / 1000,
  };
}

async function measure(url, editor, site) {
  const runs = [];
  for (let run = 0; run < RUNS; ++run) {
    const { context, profile } = await launch({ viewport: { width: 1552, height: 1000 } });
    try {
      const page = await openPage(context, url, editor);
      const result = { firstFrame: await firstFrame(page) };
      if (run < 3) Object.assign(result, await idle(page, profile));
      if (run < 3) {
        const l = await latencies(page, editor);
        result.latency = l.handled;
        result.stampedLatency = l.stamped;
      }
      // Idle again with the painted icon unsaved, once its recovery copy is kept.
      if (editor && run < 3) {
        await waitIdle(page);
        const unsaved = await idle(page, profile);
        result.unsavedMainThread = unsaved.mainThread;
        result.unsavedWakeups = unsaved.wakeups;
      }
      runs.push(result);
    } finally {
      await context.close();
    }
    // The timings on a new profile: the painting above left an unsaved icon,
    // which a reload would give back.
    if (editor && run < 3) {
      const fresh = await launch({ viewport: { width: 1552, height: 1000 } });
      try {
        Object.assign(runs[run], await timings(await openPage(fresh.context, url, true)));
      } finally {
        await fresh.context.close();
      }
    }
  }
  const pick = (key) => median(runs.map((r) => r[key]).filter((v) => v !== undefined));
  return { firstFrame: pick('firstFrame'), cpu: pick('cpu'), mainThread: pick('mainThread'), wakeups: pick('wakeups'),
           unsavedMainThread: pick('unsavedMainThread'), unsavedWakeups: pick('unsavedWakeups'),
           latency: pick('latency'), stampedLatency: pick('stampedLatency'),
           messageBox: pick('messageBox'), press: pick('press'), fade: pick('fade') };
}

(async () => {
  const site = await serveSite(process.env.TESSERAK_WEB_SITE);
  const floorSite = await serveSite(path.join(__dirname, 'floor'));
  try {
    const folder = process.env.TESSERAK_WEB_SITE;
    const sizes = {
      editor: gzippedSize(folder, ['index.html', 'page.css', 'page.js', 'imports.js', 'tesserak.js', 'tesserak.wasm']),
      tools: gzippedSize(folder, ['tesserak-tools.js', 'tesserak-tools.wasm']),
      floor: gzippedSize(path.join(__dirname, 'floor'), ['index.html']),
    };
    const editor = await measure(site.url, true, site);
    const floor = await measure(floorSite.url, false, floorSite);
    const row = (what, goal, e, f) => console.log(`| ${what} | ${goal} | ${e} | ${f} |`);
    console.log(`Medians of ${RUNS} runs (idle, latency and timings: 3), Chromium ${process.env.TESSERAK_CHROMIUM || ''}`);
    console.log('| figure | goal | web edition | bare canvas page |');
    console.log('|---|---|---|---|');
    const kb = (n) => (n / 1024).toFixed(1) + ' KB';
    row('transfer size at navigation, gzipped (html, css, js, wasm)', '<= 200 KB', kb(sizes.editor), kb(sizes.floor));
    row('the tools, fetched at the first import or PNG/ICO download, gzipped', '-', kb(sizes.tools), '-');
    row('navigation to the first full frame', '<= 150 ms', editor.firstFrame.toFixed(1) + ' ms', floor.firstFrame.toFixed(1) + ' ms');
    const pc = (v) => (100 * v).toFixed(2) + '%';
    row(`idle over ${IDLE_SECONDS} s: the page's main thread (its tasks)`, '<= 0.5% of a core', pc(editor.mainThread), pc(floor.mainThread));
    row(`idle over ${IDLE_SECONDS} s: the browser and all its processes`, '-', pc(editor.cpu), pc(floor.cpu));
    row('wake-ups while idle (timers, frames, messages)', '0', editor.wakeups, floor.wakeups);
    row(`idle over ${IDLE_SECONDS} s with unsaved work, its recovery copy kept: the page's main thread`,
        '<= 0.5% of a core', pc(editor.unsavedMainThread), '-');
    row('wake-ups while idle with unsaved work', '0', editor.unsavedWakeups, '-');
    row('mouse-down (as the page handles it) to the drawn frame, p99 of 200', '<= 2 ms',
        editor.latency.toFixed(2) + ' ms', floor.latency.toFixed(2) + ' ms');
    row('mouse-down (as the browser stamped it) to the drawn frame, p99 of 200', '-',
        editor.stampedLatency.toFixed(2) + ' ms', floor.stampedLatency.toFixed(2) + ' ms');
    row('exit fade', '1.024 s (desktop)', editor.fade.toFixed(3) + ' s', '-');
    row('message box left alone', '3.3 s (desktop)', editor.messageBox.toFixed(3) + ' s', '-');
    row('press animation of QUIT', '0.333 s (desktop)', editor.press.toFixed(3) + ' s', '-');
  } finally {
    await site.close();
    await floorSite.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
