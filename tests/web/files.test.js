// The kept files: imports through the tools' own code give the native tools'
// bytes, downloads likewise, bad imports keep nothing and say what the tools
// say, and the files outlive the browser.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serveSite, withBrowser, openEditor, freshProfile, WAIT_MS } = require('./lib/browser.js');
const { keptNames, keptBytes, importFiles, waitImportsDone, message, download } = require('./lib/page_files.js');
const { clickScreen, waitPumped } = require('./lib/session.js');
const { runTool } = require('./lib/native.js');
const pictures = require('./lib/pictures.js');

let site;
before(async () => { site = await serveSite(); });
after(async () => { await site.close(); });

function withPage(work, { profile } = {}) {
  return withBrowser({ profile }, async (context) => work(await openEditor(context, site.url)));
}

// A 60 x 50 picture of soft colours, larger than an icon: it needs --fit.
const photo = pictures.png(60, 50, (x, y) => [x * 4, y * 5, 255 - x * 2 - y, 255]);
// An icon file with a 16-colour 32 x 32 image and a 256-colour 40 x 40 one.
const icons = pictures.ico([
  { side: 32, bits: 4, data: pictures.icoBitmap(32, 4, pictures.WINDOWS_16, (x, y) => (x + 2 * y) % 16) },
  { side: 40, bits: 8, data: pictures.icoBitmap(40, 8, pictures.RAMP_256, (x, y) => (x * 5 + y * 3) % 256) },
]);

function setChoices(page, { image, converter, fit = false, dither = false }) {
  return async () => {
    if (image !== undefined) await page.check(`#import-image-list input[value="${image}"]`);
    if (converter) await page.check(`#import-converter input[value="${converter}"]`);
    await page.setChecked('#import-fit', fit);
    await page.setChecked('#import-dither', dither);
    return true;
  };
}

test('PNG and ICO imports through png2tes and ico2tes give the native tools\' bytes', async () => {
  const fromPng = runTool('png2tes', ['photo.png', 'out.TES', '--fit', '--dither'], { 'photo.png': photo });
  const fromIcoClassic = runTool('ico2tes', ['icons.ico', '2'], { 'icons.ico': icons });
  const fromIcoPng2tes = runTool('png2tes', ['icons.ico', 'out.TES', '--index', '1'], { 'icons.ico': icons });
  for (const r of [fromPng, fromIcoClassic, fromIcoPng2tes]) assert.strictEqual(r.code, 0, r.text);

  await withPage(async (page) => {
    await importFiles(page, [{ name: 'photo.png', bytes: photo }], setChoices(page, { fit: true, dither: true }));
    assert.ok((await keptBytes(page, 'photo.TES')).equals(fs.readFileSync(path.join(fromPng.folder, 'out.TES'))));

    await importFiles(page, [{ name: 'icons.ico', bytes: icons }], async () => {
      await page.fill('#import-name', 'CLASSIC.TES');
      return setChoices(page, { image: 2, converter: 'ico2tes' })();
    });
    assert.ok((await keptBytes(page, 'CLASSIC.TES')).equals(fs.readFileSync(path.join(fromIcoClassic.folder, 'icons.TES'))));
    assert.strictEqual(await message(page), fromIcoClassic.text + '\nicons.ico imported as CLASSIC.TES.');

    await importFiles(page, [{ name: 'icons.ico', bytes: icons }], setChoices(page, { image: 1, converter: 'png2tes' }));
    assert.ok((await keptBytes(page, 'icons.TES')).equals(fs.readFileSync(path.join(fromIcoPng2tes.folder, 'out.TES'))));
    assert.deepStrictEqual(await keptNames(page), ['CLASSIC.TES', 'icons.TES', 'photo.TES']);
  });
});

test('an imported name that is kept already is replaced only when the user says so', async () => {
  const first = pictures.png(40, 40, () => [255, 0, 0, 255]);
  const second = pictures.png(40, 40, () => [0, 0, 255, 255]);
  await withPage(async (page) => {
    await importFiles(page, [{ name: 'logo.png', bytes: first }]);
    const kept = await keptBytes(page, 'logo.TES');
    const answers = [];
    page.on('dialog', (d) => { answers.push(d.message()); return answers.length === 1 ? d.dismiss() : d.accept(); });
    // Refused: the dialog stays open; then cancelled.
    await importFiles(page, [{ name: 'logo.png', bytes: second }], async () => {
      await page.click('#import-ok');
      await page.locator('#import-dialog[open]').waitFor();
      return false;
    });
    assert.ok((await keptBytes(page, 'logo.TES')).equals(kept));
    await importFiles(page, [{ name: 'logo.png', bytes: second }]);
    assert.deepStrictEqual(answers, ['logo.TES is kept already. Replace it?', 'logo.TES is kept already. Replace it?']);
    assert.ok(!(await keptBytes(page, 'logo.TES')).equals(kept));
  });
});

test('downloads give the kept icon file, and tes2png\'s and tes2ico\'s bytes', async () => {
  const icon = runTool('png2tes', ['p.png', 'ART.TES'], { 'p.png': pictures.png(40, 40, (x, y) => [x * 6, y * 6, 90, 255]) });
  const icoOut = runTool('tes2ico', ['ART.TES', 'ART.ico'], { 'ART.TES': fs.readFileSync(path.join(icon.folder, 'ART.TES')) });
  const pngOut = runTool('tes2png', ['ART.TES', 'ART.png'], { 'ART.TES': fs.readFileSync(path.join(icon.folder, 'ART.TES')) });
  const art = fs.readFileSync(path.join(icon.folder, 'ART.TES'));
  await withPage(async (page) => {
    await importFiles(page, [{ name: 'ART.TES', bytes: art }]);
    assert.deepStrictEqual(await download(page, 'ART.TES', 'TES'), { name: 'ART.TES', bytes: art });
    assert.deepStrictEqual(await download(page, 'ART.TES', 'PNG'),
                           { name: 'ART.png', bytes: fs.readFileSync(path.join(pngOut.folder, 'ART.png')) });
    assert.deepStrictEqual(await download(page, 'ART.TES', 'ICO'),
                           { name: 'ART.ico', bytes: fs.readFileSync(path.join(icoOut.folder, 'ART.ico')) });
  });
});

test('bad imports say what the tools say and keep nothing', async () => {
  const damagedIco = Buffer.concat([icons.subarray(0, 22), Buffer.alloc(30)]);  // images cut off
  const tooLarge = pictures.png(1, 1, () => [0, 0, 0, 255], { declaredWidth: 20000, declaredHeight: 20000 });
  const cases = [
    { name: 'notes.png', bytes: Buffer.from('not a picture\n'), tool: ['png2tes', ['notes.png', 'converted.TES']] },
    { name: 'huge.png', bytes: tooLarge, tool: ['png2tes', ['huge.png', 'converted.TES']] },
    { name: 'cut.ico', bytes: damagedIco, tool: ['png2tes', ['cut.ico', 'converted.TES']] },
    { name: 'cut.ico', bytes: damagedIco, tool: ['ico2tes', ['cut.ico', '1']], converter: 'ico2tes' },
    { name: 'BAD.TES', bytes: Buffer.from('TES?\n'), tool: ['tes2png', ['BAD.TES', 'check.png']] },
  ];
  await withPage(async (page) => {
    for (const c of cases) {
      const native = runTool(c.tool[0], c.tool[1], { [c.name]: c.bytes });
      assert.notStrictEqual(native.code, 0, c.name + ' is refused by ' + c.tool[0]);
      await importFiles(page, [c], async () => {
        if (c.converter) {
          await page.locator('#import-converter').waitFor();
          await page.check(`#import-converter input[value="${c.converter}"]`);
        }
        return true;
      });
      assert.strictEqual(await message(page), native.text, c.name + ' through ' + c.tool[0]);
      assert.deepStrictEqual(await keptNames(page), [], 'nothing kept after ' + c.name);
    }
  });
});

test('kept files outlive the browser: after a restart on the same profile they are listed and OPEN finds them', async () => {
  const profile = freshProfile();
  const icon = pictures.png(40, 40, (x, y) => ((x + y) % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]));
  let kept;
  await withPage(async (page) => {
    await importFiles(page, [{ name: 'CHECKS.png', bytes: icon }]);
    kept = await keptBytes(page, 'CHECKS.TES');
  }, { profile });
  await withPage(async (page) => {
    assert.deepStrictEqual(await keptNames(page), ['CHECKS.TES']);
    assert.ok((await keptBytes(page, 'CHECKS.TES')).equals(kept));
    // OPEN by name finds it: the title names the file opened.
    await clickScreen(page, 95, 40);
    await waitPumped(page);
    await page.keyboard.type('CHECKS.TES');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.title === 'Tesserak \u2014 CHECKS.TES', null, { timeout: WAIT_MS });
  }, { profile });
});

test('a file dropped on the page is imported, under a name that stays in the kept folder', async () => {
  const icon = runTool('png2tes', ['d.png', 'DROP.TES'], { 'd.png': pictures.png(40, 40, (x) => [x * 6, 0, 0, 255]) });
  const bytes = fs.readFileSync(path.join(icon.folder, 'DROP.TES'));
  await withPage(async (page) => {
    await page.evaluate(() => { document.body.dataset.importing = 'starting'; });
    const transfer = await page.evaluateHandle((b64) => {
      const t = new DataTransfer();
      t.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], '../DROP.TES'));
      return t;
    }, bytes.toString('base64'));
    await page.dispatchEvent('#stage', 'dragover', { dataTransfer: transfer });
    await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
    await waitImportsDone(page);
    assert.deepStrictEqual(await keptNames(page), ['_._DROP.TES']);
    assert.ok((await keptBytes(page, '_._DROP.TES')).equals(bytes));
  });
});
