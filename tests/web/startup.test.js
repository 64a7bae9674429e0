// The page at start: the same screen as the headless backend's, pixel for
// pixel, at the scale the page chose.
'use strict';

const assert = require('node:assert');
const path = require('node:path');
const { test } = require('node:test');
const { serveSite, launch, openEditor, canvasPixels, differingPixels } = require('./lib/browser.js');
const { replay } = require('./lib/native.js');

test('the start-up screen is the headless backend\'s, pixel for pixel, at a whole scale', async () => {
  const expected = replay(path.join(__dirname, 'startup.script')).snapshots.startup;
  const site = await serveSite();
  // The stage beside the side panel fits 1280 x 960: twice the screen.
  const { context } = await launch({ viewport: { width: 1552, height: 1000 } });
  try {
    const page = await openEditor(context, site.url);
    const box = await page.locator('#screen').boundingBox();
    assert.deepStrictEqual([box.width, box.height], [1280, 960]);
    assert.strictEqual(await page.locator('#screen').evaluate((c) => getComputedStyle(c).imageRendering), 'pixelated');
    assert.strictEqual(differingPixels(await canvasPixels(page), expected), 0);
    assert.strictEqual(await page.title(), 'Tesserak');
  } finally {
    await context.close();
    await site.close();
  }
});
