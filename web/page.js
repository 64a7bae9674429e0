// The page around the editor: its working folder kept in the browser, the
// kept files with their downloads, imports, the unsaved icon kept for the next
// visit, and the end. The editor and the tools are the program (tesserak.js).
'use strict';

const KEPT = '/tesserak';   // the editor's working folder, kept in IndexedDB
const RECOVERY_DB = 'tesserak-recovery';

const page = {
  unsaved: false,  // the editor's icon has unsaved changes (it tells the page)
  ended: false,
  syncing: null,
  syncAgain: false,
};

const $ = (selector) => document.querySelector(selector);

function say(text) {
  $('#messages').textContent = text;
}

// --- The kept folder

// Writes the folder to IndexedDB; one write at a time, the last change included.
function syncKept() {
  if (page.syncing) {
    page.syncAgain = true;
    return page.syncing;
  }
  document.body.dataset.synced = 'no';
  page.syncing = new Promise((resolve) => FS.syncfs(false, (err) => {
    if (err) say('The kept files could not be stored in this browser (' + err + ').');
    resolve();
  })).then(() => {
    page.syncing = null;
    if (page.syncAgain) {
      page.syncAgain = false;
      return syncKept();
    }
    document.body.dataset.synced = 'yes';
  });
  return page.syncing;
}

function keptNames() {
  return FS.readdir(KEPT)
    .filter((name) => !name.startsWith('.') && FS.isFile(FS.stat(KEPT + '/' + name).mode))
    .sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' }));
}

function isKept(name) {
  return FS.analyzePath(KEPT + '/' + name).exists;
}

function extension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

// The name with its extension replaced, as the tools derive their output names.
function withExtension(name, ext) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + ext;
}

function button(text, title, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.title = title;
  b.addEventListener('click', action);
  return b;
}

function showKeptFiles() {
  const list = $('#files');
  list.replaceChildren();
  const names = keptNames();
  for (const name of names) {
    const item = document.createElement('li');
    item.dataset.name = name;
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    item.append(label);
    if (extension(name) === 'tes') {
      item.append(button('TES', 'Download the icon file', () => download(name, 'tes')),
                  button('PNG', 'Download as a PNG picture (tes2png)', () => download(name, 'png')),
                  button('ICO', 'Download as a Windows icon (tes2ico)', () => download(name, 'ico')));
    } else {
      item.append(button('Download', 'Download the file', () => download(name, 'as-is')));
    }
    item.append(button('Delete', 'Delete it from the kept files', () => deleteKept(name)));
    list.append(item);
  }
  if (names.length === 0) {
    const empty = document.createElement('li');
    empty.className = 'empty';
    empty.textContent = 'None yet.';
    list.append(empty);
  }
  document.body.dataset.files = names.join('\n');
}

async function keptFilesChanged() {
  showKeptFiles();
  await syncKept();
}

// --- The tools, by their own command lines, in a program of their own that
// the page loads the first time a picture comes in or goes out

let toolsLoading = null;

function loadTools() {
  if (!toolsLoading) {
    toolsLoading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'tesserak-tools.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('the tools could not be loaded'));
      document.head.append(script);
    }).then(() => createTesserakTools({ print: () => {}, printErr: (text) => console.error(text) }))
      .then((tools) => {
        tools.FS.mkdir('/work');
        tools.FS.chdir('/work');
        return tools;
      });
    toolsLoading.catch(() => { toolsLoading = null; });
  }
  return toolsLoading;
}

// Runs a tool in the tools' scratch folder holding the input files: its exit
// code, its text (standard output, then errors) and the outputs it wrote.
async function runTool(tool, args, inputs = {}, outputs = [], answer = '') {
  const tools = await loadTools();
  const FS = tools.FS;
  for (const name of FS.readdir('/work')) {
    if (name !== '.' && name !== '..') FS.unlink('/work/' + name);
  }
  for (const [name, bytes] of Object.entries(inputs)) FS.writeFile('/work/' + name, bytes);
  const code = tools.ccall('tp_run_tool', 'number', ['string', 'string', 'string'], [tool, args.join('\n'), answer]);
  const text = tools.UTF8ToString(tools._tp_tool_output()).trimEnd();
  const files = {};
  for (const name of outputs) {
    if (FS.analyzePath('/work/' + name).exists) files[name] = FS.readFile('/work/' + name);
  }
  return { code, text, files };
}

// The images of an icon file as the tools number them; none for another file.
async function iconImages(name, bytes) {
  const tools = await loadTools();
  tools.FS.writeFile('/work/' + name, bytes);
  const text = tools.UTF8ToString(tools.ccall('tp_icon_images', 'number', ['string'], [name]));
  tools.FS.unlink('/work/' + name);
  return text.split('\n').filter(Boolean).map((line) => {
    const [index, width, height, bits, png, readable] = line.split(' ').map(Number);
    return { index, width, height, bits, png: png === 1, readable: readable === 1 };
  });
}

const TYPES = { tes: 'application/octet-stream', png: 'image/png', ico: 'image/vnd.microsoft.icon' };

function offerDownload(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function download(name, as) {
  const bytes = FS.readFile(KEPT + '/' + name);
  if (as === 'as-is' || as === 'tes') {
    offerDownload(bytes, name, TYPES.tes);
    return;
  }
  const output = withExtension(name, '.' + as);
  const result = await runTool(as === 'png' ? 'tes2png' : 'tes2ico', [name, output], { [name]: bytes }, [output]);
  if (result.code !== 0) {
    say(result.text);
    return;
  }
  offerDownload(result.files[output], output, TYPES[as]);
}

async function deleteKept(name) {
  if (!confirm('Delete ' + name + ' from the kept files?')) return;
  FS.unlink(KEPT + '/' + name);
  say(name + ' deleted.');
  await keptFilesChanged();
}

// --- The unsaved icon's recovery copy. When it is written and removed is the
// editor's own policy, as on the desktop; the page keeps it in IndexedDB.

function openCopies() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(RECOVERY_DB, 1);
    request.onupgradeneeded = () => request.result.createObjectStore('copies');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// The connection, opened at once for the visit's first read and kept open.
const copies = { db: openCopies(), problem: '' };

// One transaction on the copies. Transactions begun in turn are done in turn,
// so a removal is never overtaken by a copy asked for before it.
function copiesDo(mode, work) {
  return copies.db.then((db) => new Promise((resolve, reject) => {
    const transaction = db.transaction('copies', mode);
    const request = work(transaction.objectStore('copies'));
    transaction.oncomplete = () => resolve(request.result);
    transaction.onerror = transaction.onabort = () => reject(transaction.error);
  }));
}

// Each visit keeps its copy under a key of its own and holds a lock of that
// name while it is open (the browser lets it go when the tab is closed or
// dies), so that two tabs never write over each other's copy and a visit
// never takes the copy of a tab still open. Without the Web Locks API (a
// page served insecurely) every visit shares one key, and the next visit
// takes the copy whether or not its tab is still open.
const LOCKS = typeof navigator.locks === 'object' && navigator.locks !== null;
const visitId = () => (crypto.randomUUID ? crypto.randomUUID() : Date.now() + '-' + Math.random().toString(16).slice(2));
copies.key = LOCKS ? 'icon-' + visitId() : 'icon';
const lockOf = (key) => 'tesserak-copy-' + key;
// Held until the tab goes: a promise that never settles.
copies.held = LOCKS ? new Promise((resolve) => navigator.locks.request(lockOf(copies.key), () => {
  resolve();
  return new Promise(() => {});
})) : Promise.resolve();
document.body.dataset.copyKey = copies.key;

// The editor's store: keeps the icon file (null: removes the copy), with the
// time it was kept. A write that fails is noted for the editor's next look,
// which tells it and writes the copy again.
function storeCopy(bytes) {
  copies.held.then(() => copiesDo('readwrite', (store) => (bytes ? store.put({ bytes, time: Date.now() }, copies.key)
                                                                   : store.delete(copies.key))))
    .then(() => { document.body.dataset.recovery = bytes ? 'kept' : 'none'; })
    .catch((err) => { copies.problem = 'recovery copy not kept in this browser (' + err + ')'; });
}

// A kept copy's icon file and when it was kept (0: by an older page, which
// kept the bytes alone).
function copyRecord(value) {
  return value instanceof Uint8Array ? { bytes: value, time: 0 } : value;
}

// The keys of the copies that visits left, read at once (the copies are taken
// only once the program runs, and only if there are any).
const leftCopyKeys = copiesDo('readonly', (store) => store.getAllKeys())
  .then((keys) => keys.filter((key) => key === 'icon' || String(key).startsWith('icon-')))
  .catch(() => []);

// Takes a copy whose tab is gone: kept as a recovered file, then removed from
// the database, all while its lock is held, so that a second page starting
// at the same time takes it not again. Null for a copy whose tab is open.
async function takeLeftCopy(key) {
  const take = async () => {
    const record = copyRecord(await copiesDo('readonly', (store) => store.get(key)));
    if (!record || !record.bytes) return null;
    const name = recoveredName(record.time ? new Date(record.time) : new Date());
    FS.writeFile(KEPT + '/' + name, record.bytes);
    await syncKept();
    await copiesDo('readwrite', (store) => store.delete(key));
    return { name, time: record.time };
  };
  if (!LOCKS) return take();
  return navigator.locks.request(lockOf(key), { ifAvailable: true }, (lock) => (lock ? take() : null));
}

// Every copy that closed pages left becomes a kept file; the newest is the
// one the editor opens (none: null).
async function keepRecoveredIcons(keys) {
  const taken = [];
  for (const key of keys) {
    const icon = await takeLeftCopy(key);
    if (icon) taken.push(icon);
  }
  if (taken.length === 0) return null;
  taken.sort((a, b) => a.time - b.time);
  const names = taken.map((icon) => icon.name);
  say(taken.length === 1 ? 'The unsaved icon of your last visit is back, kept as ' + names[0] + '.'
                         : 'The unsaved icons of your last visits are back, kept as ' + names.join(', ') + '; ' +
                           names[names.length - 1] + ', the newest, is open.');
  return names[names.length - 1];
}

function takeCopyProblem() {
  const problem = copies.problem;
  copies.problem = '';
  return problem;
}

// "tesserak-recovered-YYYYMMDD-HHMMSS.TES", with "-N" from the second on,
// never over a kept file.
function recoveredName(time) {
  const two = (n) => String(n).padStart(2, '0');
  const stamp = time.getFullYear() + two(time.getMonth() + 1) + two(time.getDate()) + '-' +
    two(time.getHours()) + two(time.getMinutes()) + two(time.getSeconds());
  for (let copy = 1; ; ++copy) {
    const name = 'tesserak-recovered-' + stamp + (copy > 1 ? '-' + copy : '') + '.TES';
    if (!isKept(name)) return name;
  }
}

window.addEventListener('beforeunload', (e) => {
  if (!page.unsaved) return;
  e.preventDefault();
  e.returnValue = '';
});

// --- The program

// Fetched and compiled from the start, while the page and the program's
// JavaScript load.
const programCode = WebAssembly.compileStreaming(fetch('tesserak.wasm', { credentials: 'same-origin' }));

var Module = {
  instantiateWasm: (imports, ready) => {
    programCode.then((code) => WebAssembly.instantiate(code, imports)).then((instance) => ready(instance))
      .catch((err) => say('The editor could not be loaded (' + err + ').'));
    return {};
  },
  print: (text) => console.log(text),
  printErr: (text) => {
    console.error(text);
    say(($('#messages').textContent ? $('#messages').textContent + '\n' : '') + text);
  },
  onKeptFilesChanged: keptFilesChanged,
  onRecoveryCopy: storeCopy,
  takeCopyProblem,
  onUnsavedChanges: (unsaved) => {
    page.unsaved = unsaved;
    document.body.dataset.unsaved = unsaved ? 'yes' : 'no';
  },
  onEditorEnded: (code) => {
    page.ended = true;
    document.body.dataset.endedAt = String(performance.now());
    document.body.dataset.ended = String(code);
    $('#ended').hidden = false;
    $('#restart').focus();
  },
  onRuntimeInitialized: async () => {
    performance.mark('tesserak-runtime');
    FS.mkdir(KEPT);
    FS.mount(IDBFS, {}, KEPT);
    const readKept = () => new Promise((resolve) => FS.syncfs(true, (err) => {
      if (err) say('The kept files could not be read from this browser (' + err + ').');
      resolve();
    }));
    const leftKeys = (await leftCopyKeys).filter((key) => key !== copies.key);
    const recovered = leftKeys.length > 0 ? (await readKept(), await keepRecoveredIcons(leftKeys)) : null;
    if (recovered) {
      // The icon given back is a kept file: the folder was read first.
      Module.callMain([recovered]);
    } else if (leftKeys.length > 0) {
      // Only the copies of tabs still open: the folder is read already.
      Module.callMain([]);
    } else {
      // The editor shows its screen at once; what is done to it waits until
      // the folder is read.
      Module.callMain([]);
      Module._tk_web_hold_input(1);
      await readKept();
      Module._tk_web_hold_input(0);
    }
    performance.mark('tesserak-kept-read');
    showKeptFiles();
    watchImports();
    $('#restart').addEventListener('click', () => location.reload());
    document.body.dataset.started = 'yes';
  },
};
