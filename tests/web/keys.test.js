// Input on the page: the keys the editor takes are kept from the browser, its
// shortcuts are left to it; the pointer over the picture is our arrow; and
// clicks that come before the kept folder is read reach the editor after it.
'use strict';

const assert = require('node:assert');
const { test, before, after } = require('node:test');
const { serveSite, withBrowser, openEditor, waitQuiet, canvasPixels, WAIT_MS } = require('./lib/browser.js');
const { moveTo, moveOff, clickScreen } = require('./lib/session.js');

let site;
before(async () => { site = await serveSite(); });
after(async () => { await site.close(); });

test('the editor takes its keys and leaves the browser\'s shortcuts alone', async () => {
  await withBrowser({}, async (context) => {
    const page = await openEditor(context, site.url);
    // Whether the page kept the browser from acting on each key, seen after its own handler.
    await page.evaluate(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]));
    });
    // Keys without effect in the editor's main loop (Esc would end it).
    const keys = ['a', 'Z', 'Backspace', 'Enter', 'ArrowUp', 'Delete', 'Control+a', 'Alt+f', 'Meta+c', 'Tab', 'F2'];
    for (const key of keys) await page.keyboard.press(key);
    await waitQuiet(page);
    const seen = await page.evaluate(() => keysSeen.filter(([k]) => !['Control', 'Alt', 'Meta'].includes(k)));
    assert.deepStrictEqual(seen, [
      ['a', true], ['Z', true], ['Backspace', true], ['Enter', true], ['ArrowUp', true], ['Delete', true],
      ['a', false], ['f', false], ['c', false], ['Tab', false], ['F2', false],
    ]);
  });
});

test('over the picture the pointer is our arrow, gone when the real one leaves', async () => {
  await withBrowser({ viewport: { width: 1552, height: 1000 } }, async (context) => {
    const page = await openEditor(context, site.url);
    assert.strictEqual(await page.locator('#screen').evaluate((c) => getComputedStyle(c).cursor), 'none');
    const at = async (x, y) => {
      const { rgba } = await canvasPixels(page);
      return Array.from(rgba.subarray((y * 640 + x) * 4, (y * 640 + x) * 4 + 3));
    };
    const under = [await at(300, 300), await at(301, 302)];
    await moveTo(page, 300, 300);
    await waitQuiet(page);
    assert.deepStrictEqual([await at(300, 300), await at(301, 302)], [[0, 0, 0], [255, 255, 255]]);
    await moveOff(page);
    await waitQuiet(page);
    assert.deepStrictEqual([await at(300, 300), await at(301, 302)], under);
  });
});

test('input from the first frame on is held until the kept folder is read, then done', async () => {
  await withBrowser({ viewport: { width: 1552, height: 1000 } }, async (context) => {
    // A folder that takes a few hundred milliseconds to read back.
    const first = await openEditor(context, site.url);
    await first.evaluate(() => {
      for (let i = 0; i < 3000; ++i) FS.writeFile('/tesserak/FILL' + i + '.TXT', new Uint8Array(100).fill(i % 256));
      return syncKept();
    });
    await first.close();
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.querySelector('#screen').dataset.shown === 'yes', null,
                               { timeout: WAIT_MS, polling: 'raf' });
    // Red, then cell (0, 0): given while the folder is read, they wait.
    await clickScreen(page, 447, 312);
    await clickScreen(page, 182, 132);
    const held = await page.evaluate(() => document.body.dataset.started !== 'yes' && Module._tk_web_events_waiting() > 0);
    assert.ok(held, 'the input came before the folder was read, and waits');
    await page.waitForFunction(() => document.body.dataset.started === 'yes', null, { timeout: WAIT_MS });
    await moveOff(page);
    await waitQuiet(page);
    const { rgba } = await canvasPixels(page);
    const i = (132 * 640 + 182) * 4;
    assert.deepStrictEqual(Array.from(rgba.subarray(i, i + 3)), [170, 0, 0], 'the cell is painted red');
    assert.strictEqual((await page.evaluate(() => document.body.dataset.files.split('\n'))).length, 3000);
  });
});
