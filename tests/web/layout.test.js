// The picture's scale on the page: sharp scaled where no whole scale fills the
// stage well, as the desktop's full screen is, with the pointer mapped exactly
// (the same clicks paint the same icon as on the headless backend), and drawn
// anew at a whole scale when the page is resized; on screens whose device
// pixels are not the page's (a desktop scaled to 125 %, 150 %, 200 %) too.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { serveSite, launch, openEditor, waitQuiet, canvasPixels, differingPixels } = require('./lib/browser.js');
const { readScript, playSession, moveOff } = require('./lib/session.js');
const { keptBytes } = require('./lib/page_files.js');
const { replay, tempFolder } = require('./lib/native.js');

// Cells along the edges of the grid and the swatches, where a pointer mapped
// one pixel off would paint another cell or pick another colour.
const STEPS = ['click 395 312', 'click 181 131', 'click 379 329', 'click 486 325', 'click 184 329', 'click 379 134',
               'drag 185 180 375 185 40', 'click 205 40', '~type EDGES.TES', '~key Enter', 'snap painted'];

test('sharp scaled, the pointer maps exactly; resized to a whole scale, the picture is drawn anew', async () => {
  const file = path.join(tempFolder('script'), 'edges.script');
  fs.writeFileSync(file, STEPS.join('\n') + '\n');
  const headless = replay(file);
  const site = await serveSite();
  // The stage is 1128 x 1000: a whole scale would fill 57% of the largest 4:3 picture.
  const { context } = await launch({ viewport: { width: 1400, height: 1000 } });
  try {
    const page = await openEditor(context, site.url);
    const shown = await page.evaluate(() => {
      const c = document.querySelector('#screen');
      const box = c.getBoundingClientRect();
      return [c.width, c.height, box.width, box.height];
    });
    assert.deepStrictEqual(shown, [1128, 846, 1128, 846]);
    const steps = readScript(file);
    await playSession(page, steps.slice(0, -1), { onSnap: () => {}, reload: null });
    await waitQuiet(page);
    assert.ok((await keptBytes(page, 'EDGES.TES')).equals(fs.readFileSync(path.join(headless.folder, 'EDGES.TES'))));

    await page.setViewportSize({ width: 1552, height: 1000 });
    await page.waitForFunction(() => document.querySelector('#screen').width === 640);
    await moveOff(page);
    await waitQuiet(page);
    assert.strictEqual(differingPixels(await canvasPixels(page), headless.snapshots.painted), 0);
  } finally {
    await context.close();
    await site.close();
  }
});

test('on a display scaled to 125 %, 150 % and 200 %, the picture lies on whole device pixels and the pointer maps exactly', async () => {
  const file = path.join(tempFolder('script'), 'edges.script');
  fs.writeFileSync(file, STEPS.join('\n') + '\n');
  const headless = replay(file);
  const wanted = fs.readFileSync(path.join(headless.folder, 'EDGES.TES'));
  const site = await serveSite();
  try {
    for (const deviceScaleFactor of [1.25, 1.5, 2]) {
      const { context } = await launch({ viewport: { width: 1200, height: 900 }, deviceScaleFactor });
      try {
        const page = await openEditor(context, site.url);
        const shown = await page.evaluate(() => {
          const c = document.querySelector('#screen');
          const box = c.getBoundingClientRect();
          const ratio = window.devicePixelRatio;
          return { ratio, canvas: c.width, layout: Module.tk.layoutWidth, device: box.width * ratio,
                   deviceHeight: box.height * ratio, layoutHeight: Module.tk.layoutHeight };
        });
        const where = `at ${deviceScaleFactor}: ${JSON.stringify(shown)}`;
        assert.strictEqual(shown.ratio, deviceScaleFactor, where);
        // The canvas as the layout has it, to the device pixel.
        assert.ok(Math.abs(shown.device - shown.layout) < 0.01 && Math.abs(shown.deviceHeight - shown.layoutHeight) < 0.01, where);
        if (shown.canvas === 640) assert.strictEqual(shown.layout % 640, 0, where);
        const steps = readScript(file);
        await playSession(page, steps.slice(0, -1), { onSnap: () => {}, reload: null });
        await waitQuiet(page);
        assert.ok((await keptBytes(page, 'EDGES.TES')).equals(wanted), where);
      } finally {
        await context.close();
      }
    }
  } finally {
    await site.close();
  }
});
