// A session script (see session_replay.cpp for its steps) played in the page.
'use strict';

const fs = require('node:fs');
const { canvasPixels, screenPoint, waitQuiet, WAIT_MS } = require('./browser.js');

function readScript(file) {
  const steps = [];
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    let [verb, ...rest] = line.split(/\s+/);
    const quiet = !verb.startsWith('~') && verb !== 'end';
    verb = verb.replace(/^~/, '');
    steps.push({ verb, quiet, text: rest[0], numbers: rest.map(Number) });
  }
  return steps;
}

// Everything pumped and the editor waiting for input, with or without a
// deadline; or the editor at its end.
async function waitPumped(page) {
  await page.waitForFunction(
    () => document.body.dataset.ended !== undefined ||
          (Module.tk && Module.tk.waitingForInput && Module._tk_web_events_waiting() === 0),
    null, { timeout: WAIT_MS, polling: 'raf' });
}

// The real pointer beside the picture, over the page's side panel.
async function moveOff(page) {
  const side = await page.locator('#side').boundingBox();
  await page.mouse.move(side.x + side.width - 2, side.y + side.height - 2);
}

async function moveTo(page, x, y) {
  const p = await screenPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
}

async function clickScreen(page, x, y) {
  await moveTo(page, x, y);
  await page.mouse.down();
  await page.mouse.up();
}

// Plays the steps; calls onSnap(name, pixels) at each snap, reload(page) at
// each reload (which returns the page to go on with).
async function playSession(page, steps, { onSnap, reload }) {
  for (const step of steps) {
    if (process.env.TESSERAK_WEB_TRACE) console.log((performance.now() / 1000).toFixed(2), step.verb, step.text || '');
    if (step.quiet) await waitQuiet(page);
    const n = step.numbers;
    switch (step.verb) {
      case 'click':
        await clickScreen(page, n[0], n[1]);
        break;
      case 'drag':
        await moveTo(page, n[0], n[1]);
        await page.mouse.down();
        for (let i = 1; i <= n[4]; ++i) {
          await moveTo(page, n[0] + Math.trunc((n[2] - n[0]) * i / n[4]), n[1] + Math.trunc((n[3] - n[1]) * i / n[4]));
        }
        await page.mouse.up();
        break;
      case 'type':
        await page.keyboard.type(step.text);
        break;
      case 'key':
        await page.keyboard.press(step.text);
        break;
      case 'snap':
        // Our pointer off the picture, which the headless screen does not show.
        await moveOff(page);
        await waitQuiet(page);
        await onSnap(step.text, await canvasPixels(page));
        break;
      case 'reload':
        page = await reload(page);
        break;
      case 'end':
        await page.waitForFunction(() => document.body.dataset.ended !== undefined, null, { timeout: WAIT_MS });
        break;
      default:
        throw new Error('unknown step ' + step.verb);
    }
    if (!step.quiet && step.verb !== 'end') await waitPumped(page);
  }
  return page;
}

module.exports = { readScript, playSession, waitPumped, moveTo, moveOff, clickScreen };
