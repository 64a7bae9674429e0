// Keys on the page: those the editor takes are kept from the browser, its
// shortcuts are left to it; and the pointer over the picture is our arrow.
'use strict';

const assert = require('node:assert');
const { test } = require('node:test');
const { serveSite, withBrowser, openEditor, waitQuiet, canvasPixels } = require('./lib/browser.js');
const { moveTo, moveOff } = require('./lib/session.js');

test('the editor takes its keys and leaves the browser\'s shortcuts alone', async () => {
  const site = await serveSite();
  try {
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
  } finally {
    await site.close();
  }
});

test('over the picture the pointer is our arrow, gone when the real one leaves', async () => {
  const site = await serveSite();
  try {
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
  } finally {
    await site.close();
  }
});
