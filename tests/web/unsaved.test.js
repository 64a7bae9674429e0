// Unsaved work in the page: while leaving would ask about the icon, the page
// warns before it is closed, and the editor keeps its recovery copy (by its
// own policy: a second after a change) in IndexedDB; the next visit gives the
// icon back; a save or a decided end removes the copy. Each tab keeps a copy
// of its own, and no tab takes the copy of another still open.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serveSite, withBrowser, openEditor, waitQuiet, WAIT_MS } = require('./lib/browser.js');
const { readScript, playSession } = require('./lib/session.js');
const { keptNames, keptBytes, waitForCopy, message } = require('./lib/page_files.js');
const { replay, tempFolder } = require('./lib/native.js');

const PAINT = ['click 447 312', 'drag 182 157 277 187 12', 'click 421 325', 'click 232 232'];
const SAVE_AS = (name) => ['click 205 40', `~type ${name}`, '~key Enter'];
const OPEN = (name) => ['click 95 40', `~type ${name}`, '~key Enter'];
const PAINT_MORE = ['click 408 325', 'click 300 250', 'click 305 255'];

function script(lines) {
  const file = path.join(tempFolder('script'), 'steps.script');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// The icon file the steps leave as NAME.TES, saved by the headless editor.
function savedBy(lines, name) {
  return fs.readFileSync(path.join(replay(script(lines)).folder, name));
}

async function play(page, lines) {
  await playSession(page, readScript(script(lines)), { onSnap: () => {}, reload: null });
  await waitQuiet(page);
}

async function waitUnsaved(page, unsaved) {
  await page.waitForFunction((u) => document.body.dataset.unsaved === u, unsaved ? 'yes' : 'no', { timeout: WAIT_MS });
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

// The next visit: the icon given back as a kept file, opened as a command-line
// file (its name in the title, counted as saved), and the page says so.
async function expectGivenBack(page, expected, otherNames = []) {
  const names = await keptNames(page);
  const recovered = names.filter((n) => !otherNames.includes(n));
  assert.strictEqual(recovered.length, 1, names.join(', '));
  assert.match(recovered[0], /^tesserak-recovered-\d{8}-\d{6}\.TES$/);
  assert.ok((await keptBytes(page, recovered[0])).equals(expected));
  assert.strictEqual(await message(page), `The unsaved icon of your last visit is back, kept as ${recovered[0]}.`);
  assert.strictEqual(await page.title(), 'Tesserak \u2014 ' + recovered[0]);
  assert.notStrictEqual(await page.evaluate(() => document.body.dataset.unsaved), 'yes');
  await waitForCopy(page, null);
  return names;
}

let site;
before(async () => { site = await serveSite(); });
after(async () => { await site.close(); });

// The icon PAINT leaves, as SAVE would write it.
let painted;
function paintedIcon() {
  painted ??= savedBy([...PAINT, ...SAVE_AS('SAVED.TES')], 'SAVED.TES');
  return painted;
}

// A page that warns, PAINT done and its recovery copy kept.
async function paintedPage(context) {
  const page = await openEditor(context, site.url);
  await play(page, PAINT);
  await waitUnsaved(page, true);
  await waitForCopy(page, paintedIcon());
  return page;
}

test('a page closed with unsaved changes warns, and the next visit gives the icon back', async () => {
  await withBrowser({}, async (context) => {
    assert.strictEqual(await closePage(await paintedPage(context)), 'beforeunload');

    const next = await openEditor(context, site.url);
    const names = await expectGivenBack(next, paintedIcon());
    assert.strictEqual(await closePage(next), null);

    // Given back once: the third visit finds only the kept file.
    const third = await openEditor(context, site.url);
    assert.deepStrictEqual(await keptNames(third), names);
  });
});

test('painting after OPEN of a kept file warns, and the next visit gives the painted icon back', async () => {
  const first = [...PAINT, ...SAVE_AS('SAVED.TES')];
  const repainted = savedBy([...first, 'reload', ...OPEN('SAVED.TES'), ...PAINT_MORE, ...SAVE_AS('AFTER.TES')],
                            'AFTER.TES');
  await withBrowser({}, async (context) => {
    const page = await openEditor(context, site.url);
    await play(page, first);
    await waitUnsaved(page, false);
    // SAVED.TES written to the browser's database before the reload.
    await page.waitForFunction(() => document.body.dataset.files.split('\n').includes('SAVED.TES') &&
                                     document.body.dataset.synced === 'yes', null, { timeout: WAIT_MS });
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.started === 'yes', null, { timeout: WAIT_MS });
    await waitQuiet(page);

    await play(page, OPEN('SAVED.TES'));
    assert.strictEqual(await page.title(), 'Tesserak \u2014 SAVED.TES');
    assert.notStrictEqual(await page.evaluate(() => document.body.dataset.unsaved), 'yes', 'a load counts as saved');
    await play(page, PAINT_MORE);
    await waitUnsaved(page, true);
    await waitForCopy(page, repainted);
    assert.strictEqual(await closePage(page), 'beforeunload');

    const next = await openEditor(context, site.url);
    await expectGivenBack(next, repainted, ['SAVED.TES']);
    assert.ok((await keptBytes(next, 'SAVED.TES')).equals(paintedIcon()), 'the opened file as it was saved');
  });
});

test('a save removes the copy and the warning', async () => {
  await withBrowser({}, async (context) => {
    const page = await paintedPage(context);
    await play(page, SAVE_AS('SAVED.TES'));
    await waitUnsaved(page, false);
    await waitForCopy(page, null);
    assert.strictEqual(await closePage(page), null);
    const next = await openEditor(context, site.url);
    assert.deepStrictEqual(await keptNames(next), ['SAVED.TES']);
  });
});

test('QUIT answered No ends with the fade, removes the copy, and the page offers to start again', async () => {
  await withBrowser({}, async (context) => {
    const page = await paintedPage(context);
    await playSession(page, readScript(script(['click 260 40', 'type n', 'end'])), { onSnap: () => {}, reload: null });
    assert.strictEqual(await page.evaluate(() => document.body.dataset.ended), '0');
    assert.strictEqual(await page.evaluate(() => document.body.dataset.unsaved), 'no');
    await waitForCopy(page, null);
    const restart = page.locator('#restart');
    assert.ok(await restart.isVisible());
    await restart.click();
    await waitQuiet(page);
    assert.deepStrictEqual(await keptNames(page), []);
    assert.strictEqual(await page.locator('#ended').isVisible(), false);
  });
});

test('two tabs keep a copy each, a tab opened meanwhile takes neither, and both come back once the tabs are gone', async () => {
  const second = savedBy([...PAINT, ...PAINT_MORE, ...SAVE_AS('SAVED.TES')], 'SAVED.TES');
  await withBrowser({}, async (context) => {
    const first = await paintedPage(context);
    const other = await openEditor(context, site.url);
    assert.deepStrictEqual(await keptNames(other), [], 'the open tab\'s copy is not taken');
    await play(other, [...PAINT, ...PAINT_MORE]);
    await waitForCopy(other, second);
    await waitForCopy(first, paintedIcon());

    // Both tabs end as a crash would end them: no warning, no decided end.
    await first.close({ runBeforeUnload: false });
    await other.close({ runBeforeUnload: false });
    const next = await openEditor(context, site.url);
    const names = await keptNames(next);
    assert.strictEqual(names.length, 2, names.join(', '));
    const byContent = await Promise.all(names.map((n) => keptBytes(next, n)));
    assert.ok(byContent.some((b) => b.equals(paintedIcon())) && byContent.some((b) => b.equals(second)), names.join(', '));
    // The newest copy, the second tab's, is the one open.
    const open = names[byContent.findIndex((b) => b.equals(second))];
    assert.strictEqual(await next.title(), 'Tesserak \u2014 ' + open);
    assert.match(await message(next), new RegExp(`^The unsaved icons of your last visits are back, kept as .*; ${open}, the newest, is open\\.$`));
  });
});
