// The page's kept files, imports and downloads, as a user works them.
'use strict';

const fs = require('node:fs');
const { WAIT_MS } = require('./browser.js');

async function keptNames(page) {
  return page.evaluate(() => (document.body.dataset.files ? document.body.dataset.files.split('\n') : []));
}

async function keptBytes(page, name) {
  return Buffer.from(await page.evaluate((n) => btoa(String.fromCharCode(...FS.readFile('/tesserak/' + n))), name),
                     'base64');
}

async function waitImportsDone(page) {
  await page.waitForFunction(() => document.body.dataset.importing === 'no' && document.body.dataset.synced !== 'no',
                             null, { timeout: WAIT_MS });
}

// Hands the files to the page's chooser; for each picture, fill(dialog) sets
// the import dialog's choices, and it is confirmed (or cancelled when fill
// returns false).
async function importFiles(page, files, fill = async () => true) {
  await page.evaluate(() => { document.body.dataset.importing = 'starting'; });
  await page.setInputFiles('#import-input', files.map((f) => ({ name: f.name, mimeType: 'application/octet-stream',
                                                                 buffer: f.bytes })));
  for (const file of files) {
    if (file.name.toLowerCase().endsWith('.tes')) continue;
    const dialog = page.locator('#import-dialog[open]');
    await dialog.waitFor({ timeout: WAIT_MS });
    if (await fill(page, file)) {
      await page.click('#import-ok');
    } else {
      await page.click('#import-dialog button[value=cancel]');
    }
  }
  await waitImportsDone(page);
}

// The page's own recovery copy as its database holds it (null: none), read
// from IndexedDB itself.
async function storedCopy(page) {
  const text = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('tesserak-recovery');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('copies')) {
        db.close();
        resolve(null);
        return;
      }
      const transaction = db.transaction('copies', 'readonly');
      const request = transaction.objectStore('copies').get(document.body.dataset.copyKey);
      transaction.oncomplete = () => {
        db.close();
        const bytes = request.result && request.result.bytes;
        resolve(bytes ? btoa(String.fromCharCode(...bytes)) : null);
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }));
  return text === null ? null : Buffer.from(text, 'base64');
}

// Waits until the page's database holds exactly this copy (null: none).
async function waitForCopy(page, bytes, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const held = await storedCopy(page);
    if (bytes === null ? held === null : held !== null && held.equals(bytes)) return;
    if (Date.now() > end) {
      throw new Error(`the stored copy is ${held ? held.length + ' other bytes' : 'missing'} after ${timeout} ms`);
    }
    await page.waitForTimeout(50);
  }
}

async function message(page) {
  return (await page.locator('#messages').textContent()).trim();
}

// Clicks a kept file's button ("TES", "PNG", "ICO", "Download") and returns
// the downloaded file's name and bytes.
async function download(page, name, button) {
  const [file] = await Promise.all([
    page.waitForEvent('download', { timeout: WAIT_MS }),
    page.locator(`#files li[data-name="${name}"] button`, { hasText: button }).click(),
  ]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

module.exports = { keptNames, keptBytes, importFiles, waitImportsDone, storedCopy, waitForCopy, message, download };
