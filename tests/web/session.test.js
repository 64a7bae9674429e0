// One scripted session (session.script) in the page and on the headless
// backend: painting, drags, transformations, SAVE AS, a page reload then
// OPEN, source generation, the save question and QUIT with the fade give the
// same screens and the same files. It also takes the README's picture of
// the page.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { serveSite, launch, openEditor, differingPixels, waitQuiet, WAIT_MS } = require('./lib/browser.js');
const { readScript, playSession } = require('./lib/session.js');
const { replay } = require('./lib/native.js');

test('a scripted session gives the same screens and files in the page as on the headless backend', async () => {
  const script = path.join(__dirname, 'session.script');
  const headless = replay(script);
  const site = await serveSite();
  const { context } = await launch({ viewport: { width: 1552, height: 1000 } });
  try {
    let page = await openEditor(context, site.url);
    const snapped = [];
    await playSession(page, readScript(script), {
      onSnap: async (name, pixels) => {
        snapped.push(name);
        assert.ok(headless.snapshots[name], 'the headless replay has ' + name);
        assert.strictEqual(differingPixels(pixels, headless.snapshots[name]), 0, 'the screen at ' + name);
        // The README's picture of the page: an icon open, its file and source kept.
        if (name === 'generated' && process.env.TESSERAK_WEB_OUT) {
          fs.mkdirSync(process.env.TESSERAK_WEB_OUT, { recursive: true });
          await page.screenshot({ path: path.join(process.env.TESSERAK_WEB_OUT, 'web-page.png') });
        }
      },
      reload: async (current) => {
        await current.reload();
        await current.waitForFunction(() => document.body.dataset.started === 'yes', null, { timeout: WAIT_MS });
        await waitQuiet(current);
        return current;
      },
    });
    assert.deepStrictEqual(snapped.sort(), Object.keys(headless.snapshots).sort());
    // The fade ends in black, as on the headless backend's registers.
    const ended = await page.evaluate(() => document.body.dataset.ended);
    assert.strictEqual(ended, '0');
    assert.strictEqual(await page.locator('#ended').isVisible(), true);
    const kept = await page.evaluate(() => document.body.dataset.files.split('\n'));
    const expected = fs.readdirSync(headless.folder).sort();
    assert.deepStrictEqual(kept, expected);
    for (const name of expected) {
      const bytes = Buffer.from(await page.evaluate((n) => Array.from(FS.readFile('/tesserak/' + n)), name));
      assert.ok(bytes.equals(fs.readFileSync(path.join(headless.folder, name))), name + ' has the same bytes');
    }
  } finally {
    await context.close();
    await site.close();
  }
});
