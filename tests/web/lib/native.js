// The native programs the page is compared with: the headless replay of a
// session script and the command-line tools, from the release build.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { tempFolder } = require('./browser.js');

if (!process.env.TESSERAK_NATIVE) throw new Error('TESSERAK_NATIVE names the native release build');
const NATIVE = path.resolve(process.env.TESSERAK_NATIVE);

const PROGRAMS = {
  session_replay: 'tools/session_replay', tes2png: 'bin/tes2png', png2tes: 'bin/png2tes',
  tes2ico: 'bin/tes2ico', ico2tes: 'bin/ico2tes',
};


// The script replayed on the headless backend: its snapshots by name (RGB
// bytes) and its folder.
function replay(script) {
  const folder = tempFolder('replay');
  const snaps = tempFolder('snaps');
  execFileSync(path.join(NATIVE, PROGRAMS.session_replay), [script, folder, snaps], { stdio: 'inherit' });
  const snapshots = {};
  for (const file of fs.readdirSync(snaps)) snapshots[path.basename(file, '.rgb')] = fs.readFileSync(path.join(snaps, file));
  return { folder, snapshots };
}

// A tool run in a folder of its own holding the input files: its exit code,
// its text (standard output, then errors) and the folder.
function runTool(tool, args, inputs = {}, answer = '') {
  const folder = tempFolder(tool);
  for (const [name, bytes] of Object.entries(inputs)) fs.writeFileSync(path.join(folder, name), bytes);
  const r = spawnSync(path.join(NATIVE, PROGRAMS[tool]), args, { cwd: folder, input: answer });
  return { code: r.status, text: (r.stdout.toString() + r.stderr.toString()).trimEnd(), folder };
}

module.exports = { replay, runTool, tempFolder };
