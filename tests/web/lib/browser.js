// What the browser tests share: the site served on 127.0.0.1, Debian's
// chromium started through playwright-core (never a browser of its own), and
// waiting for the page's conditions with bounded timeouts.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const SITE = process.env.TESSERAK_WEB_SITE;
if (!SITE) throw new Error('TESSERAK_WEB_SITE names the built site (scripts/build-web.sh)');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// Serves the site's files (and nothing outside it) on a free port of 127.0.0.1.
async function serveSite(folder = SITE) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

const FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'];

// Folders made for a test run, removed when it ends.
const made = [];
process.on('exit', () => {
  for (const folder of made) fs.rmSync(folder, { recursive: true, force: true });
});

function tempFolder(what) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tesserak-' + what + '-'));
  made.push(folder);
  return folder;
}

function freshProfile() {
  return tempFolder('chromium');
}

// A browser on a profile folder (a fresh one unless given): a persistent
// context, so that a second launch on the same folder sees the kept files.
async function launch({ profile = freshProfile(), viewport = { width: 1400, height: 1000 }, deviceScaleFactor = 1, downloads } = {}) {
  const args = [...FLAGS];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args,
    viewport, deviceScaleFactor, acceptDownloads: true, downloadsPath: downloads,
  });
  return { context, profile };
}

// Runs work(context, profile) on a browser of its own, closed afterwards.
async function withBrowser(options, work) {
  const { context, profile } = await launch(options);
  try {
    return await work(context, profile);
  } finally {
    await context.close();
  }
}

const WAIT_MS = 20000;

// The page open and the editor waiting for input with nothing left to show.
async function openEditor(context, url) {
  const blank = context.pages().find((p) => p.url() === 'about:blank');
  const page = blank || await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e));
  await page.goto(url);
  // The kept folder read, and the editor waiting.
  await page.waitForFunction(() => document.body.dataset.started === 'yes', null, { timeout: WAIT_MS });
  await waitQuiet(page);
  return page;
}

// The editor's waits for a present, an animation's step, a delay or the
// input line's cursor all end within a third of a second; a wait that ends
// later can only be for its recovery copy, written a second after a change.
const QUIET_MS = 400;

// The editor waits for input with nothing to show or animate (at most its
// recovery copy is due), and has pumped all it was given.
async function waitQuiet(page, timeout = WAIT_MS) {
  await page.waitForFunction(
    (quietMs) => window.Module && Module.tk && Module.tk.waitingForInput && Module._tk_web_events_waiting() === 0 &&
                 Module.tk.waitEnds - performance.now() > quietMs,
    QUIET_MS, { timeout, polling: 'raf' });
}

// The editor waits for input with nothing due at all, its recovery copy
// written or removed: it sleeps until the next input.
async function waitIdle(page, timeout = WAIT_MS) {
  await page.waitForFunction(
    () => window.Module && Module.tk && Module.tk.waitingForever && Module._tk_web_events_waiting() === 0,
    null, { timeout, polling: 'raf' });
}

// The screen as the canvas shows it: RGBA bytes of the canvas (640 x 480 at
// a whole scale), brought over as base64.
async function canvasPixels(page) {
  const shown = await page.evaluate(() => {
    const c = document.querySelector('#screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, rgba: btoa(text) };
  });
  return { width: shown.width, height: shown.height, rgba: Buffer.from(shown.rgba, 'base64') };
}

// RGBA from the canvas against RGB from the headless screen: the pixels that differ.
function differingPixels(canvas, rgb) {
  if (canvas.width * canvas.height * 3 !== rgb.length) throw new Error('the canvas is not 640 x 480');
  let differing = 0;
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    if (canvas.rgba[i] !== rgb[j] || canvas.rgba[i + 1] !== rgb[j + 1] || canvas.rgba[i + 2] !== rgb[j + 2] ||
        canvas.rgba[i + 3] !== 255) ++differing;
  }
  return differing;
}

// The page position of a screen pixel's middle.
async function screenPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
}

module.exports = {
  serveSite, launch, withBrowser, freshProfile, tempFolder, openEditor, waitQuiet, waitIdle, canvasPixels, differingPixels, screenPoint, WAIT_MS, SITE,
};
