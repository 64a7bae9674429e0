// Unsaved work in the page: while leaving would ask about the icon, a copy is
// kept in IndexedDB and the page warns before it is closed; the next visit
// gives the icon back; a saved icon or a decided end leaves nothing.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serveSite, withBrowser, openEditor, waitQuiet, WAIT_MS } = require('./lib/browser.js');
const { readScript, playSession } = require('./lib/session.js');
const { keptNames, keptBytes, message } = require('./lib/page_files.js');
const { replay, tempFolder } = require('./lib/native.js');

const PAINT = ['click 447 312', 'drag 182 157 277 187 12', 'click 421 325', 'click 232 232'];
const SAVE_AS = ['click 205 40', '~type SAVED.TES', '~key Enter'];

function script(lines) {
  const file = path.join(tempFolder('script'), 'steps.script');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

async function play(page, lines) {
  await playSession(page, readScript(script(lines)), { onSnap: () => {}, reload: null });
  await waitQuiet(page);
}

// Closes the page as a user closes a tab; the warning it gave, if any.
async function closePage(page) {
  let warning = null;
  page.on('dialog', (dialog) => {
    warning = dialog.type();
    return dialog.accept().catch(() => {});  // playwright may have let the page go already
  });
  const closed = new Promise((resolve) => page.once('close', resolve));
  await page.close({ runBeforeUnload: true });
  await closed;
  return warning;
}

let site;
before(async () => { site = await serveSite(); });
after(async () => { await site.close(); });

test('a page closed with unsaved changes warns, and the next visit gives the icon back', async () => {
  // The icon as SAVE would have written it.
  const expected = fs.readFileSync(path.join(replay(script([...PAINT, ...SAVE_AS])).folder, 'SAVED.TES'));
  await withBrowser({}, async (context) => {
    const page = await openEditor(context, site.url);
    await play(page, PAINT);
    await page.waitForFunction(() => document.body.dataset.unsaved === 'yes' && document.body.dataset.recovery === 'kept',
                               null, { timeout: WAIT_MS });
    assert.strictEqual(await closePage(page), 'beforeunload');

    const next = await openEditor(context, site.url);
    const names = await keptNames(next);
    assert.strictEqual(names.length, 1);
    assert.match(names[0], /^tesserak-recovered-\d{8}-\d{6}\.TES$/);
    assert.ok((await keptBytes(next, names[0])).equals(expected));
    assert.strictEqual(await message(next), `The unsaved icon of your last visit is back, kept as ${names[0]}.`);
    // Opened as a command-line file: its name in the title, counted as saved.
    assert.strictEqual(await next.title(), 'Tesserak \u2014 ' + names[0]);
    assert.notStrictEqual(await next.evaluate(() => document.body.dataset.unsaved), 'yes');
    assert.strictEqual(await closePage(next), null);

    // Given back once: the third visit finds only the kept file.
    const third = await openEditor(context, site.url);
    assert.deepStrictEqual(await keptNames(third), names);
  });
});

test('a saved icon leaves no copy and no warning', async () => {
  await withBrowser({}, async (context) => {
    const page = await openEditor(context, site.url);
    await play(page, [...PAINT, ...SAVE_AS]);
    await page.waitForFunction(() => document.body.dataset.unsaved === 'no' && document.body.dataset.recovery === 'none',
                               null, { timeout: WAIT_MS });
    assert.strictEqual(await closePage(page), null);
    const next = await openEditor(context, site.url);
    assert.deepStrictEqual(await keptNames(next), ['SAVED.TES']);
  });
});

test('QUIT answered No ends with the fade, keeps no copy, and the page offers to start again', async () => {
  await withBrowser({}, async (context) => {
    const page = await openEditor(context, site.url);
    await play(page, PAINT);
    await playSession(page, readScript(script(['click 260 40', 'type n', 'end'])), { onSnap: () => {}, reload: null });
    assert.strictEqual(await page.evaluate(() => document.body.dataset.ended), '0');
    await page.waitForFunction(() => document.body.dataset.recovery === 'none', null, { timeout: WAIT_MS });
    const restart = page.locator('#restart');
    assert.ok(await restart.isVisible());
    await restart.click();
    await waitQuiet(page);
    assert.deepStrictEqual(await keptNames(page), []);
    assert.strictEqual(await page.locator('#ended').isVisible(), false);
  });
});
