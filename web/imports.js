// The page's imports: .TES files as they are, PNG and icon files through
// png2tes or ico2tes (page.js runs the tools), by file chooser or drop, never
// over a kept name without asking.
'use strict';

function imageText(image) {
  const colours = image.bits >= 24 ? 'true colour' : (2 ** image.bits) + ' colours';
  return 'Image ' + image.index + ': ' + image.width + ' \u00d7 ' + image.height + ', ' + colours +
    (image.png ? ', PNG' : '') + (image.readable ? '' : ' (cannot be read)');
}

// ico2tes's kind of image: 16 or 256 colours, at most 40 x 40.
function classic(image) {
  return !image.png && (image.bits === 4 || image.bits === 8) && image.width <= 40 && image.height <= 40;
}

// Asks how to bring one picture in; resolves with the choices or null.
function askImport(source, images) {
  const dialog = $('#import-dialog');
  $('#import-source').textContent = source;
  $('#import-name').value = withExtension(source, '.TES');
  $('#import-problem').textContent = '';
  const list = $('#import-image-list');
  list.replaceChildren();
  $('#import-images').hidden = $('#import-converter').hidden = images.length === 0;
  const preferred = images.find(classic);
  const choices = [{ value: '0', text: "png2tes's choice: the largest that fits" },
                   ...images.map((image) => ({ value: String(image.index), text: imageText(image) }))];
  for (const choice of images.length ? choices : []) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'image';
    radio.value = choice.value;
    radio.checked = choice.value === (preferred ? String(preferred.index) : '0');
    label.append(radio, ' ' + choice.text);
    list.append(label);
  }
  dialog.querySelector(`input[name=converter][value=${preferred ? 'ico2tes' : 'png2tes'}]`).checked = true;
  return new Promise((resolve) => {
    const ok = $('#import-ok');
    const onOk = (e) => {
      const name = $('#import-name').value.trim();
      const problem = keptNameProblem(name);
      if (problem) {
        e.preventDefault();
        $('#import-problem').textContent = problem;
        return;
      }
      if (isKept(name) && !confirm(name + ' is kept already. Replace it?')) {
        e.preventDefault();
        return;
      }
    };
    ok.addEventListener('click', onOk);
    dialog.addEventListener('close', () => {
      ok.removeEventListener('click', onOk);
      if (dialog.returnValue !== 'ok') return resolve(null);
      const image = dialog.querySelector('input[name=image]:checked');
      resolve({
        name: $('#import-name').value.trim(),
        converter: images.length ? dialog.querySelector('input[name=converter]:checked').value : 'png2tes',
        index: image ? Number(image.value) : 0,
        fit: $('#import-fit').checked,
        dither: $('#import-dither').checked,
      });
    }, { once: true });
    dialog.returnValue = '';
    dialog.showModal();
  });
}

function keptNameProblem(name) {
  if (!name) return 'Name the file to keep.';
  if (name.includes('/') || name.startsWith('.')) return 'A kept file\'s name has no "/" and does not start with ".".';
  return '';
}

// Converts the picture; the icon file's bytes, or the tool's own message.
async function convert(source, bytes, choice) {
  if (choice.converter === 'ico2tes') {
    const dot = source.indexOf('.');
    const output = (dot > 0 ? source.slice(0, dot) : source) + '.TES';
    const result = await runTool('ico2tes', [source, String(choice.index || 1)], { [source]: bytes }, [output]);
    return { bytes: result.code === 0 ? result.files[output] : null, message: result.text };
  }
  const args = [source, 'converted.TES'];
  if (choice.index) args.push('--index', String(choice.index));
  if (choice.fit) args.push('--fit');
  if (choice.dither) args.push('--dither');
  const result = await runTool('png2tes', args, { [source]: bytes }, ['converted.TES']);
  return { bytes: result.code === 0 ? result.files['converted.TES'] : null, message: result.text };
}

// A .TES file is kept as it is, once tes2png has read it as an icon file.
async function iconFileProblem(source, bytes) {
  const result = await runTool('tes2png', [source, 'check.png'], { [source]: bytes });
  return result.code === 0 ? '' : result.text;
}

// A dropped or chosen file's name as a name in a folder: no separators or
// control characters, not hidden, never "." or "..".
function plainName(name) {
  const plain = name.replace(/[\u0000-\u001f/\\]/g, '_').replace(/^\./, '_');
  return plain || 'unnamed';
}

async function importFile(file) {
  const source = plainName(file.name);
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (extension(source) === 'tes') {
    const problem = await iconFileProblem(source, bytes);
    if (problem) return say(problem);
    if (isKept(source) && !confirm(source + ' is kept already. Replace it?')) return say(source + ' not imported.');
    FS.writeFile(KEPT + '/' + source, bytes);
    say(source + ' imported.');
  } else {
    const choice = await askImport(source, await iconImages(source, bytes));
    if (!choice) return say(source + ' not imported.');
    const result = await convert(source, bytes, choice);
    if (!result.bytes) return say(result.message);
    FS.writeFile(KEPT + '/' + choice.name, result.bytes);
    say((result.message ? result.message + '\n' : '') + source + ' imported as ' + choice.name + '.');
  }
  await keptFilesChanged();
}

async function importFiles(files) {
  document.body.dataset.importing = 'yes';
  try {
    for (const file of files) {
      try {
        await importFile(file);
      } catch (err) {
        say(file.name + ' could not be imported (' + err.message + ').');
      }
    }
  } finally {
    document.body.dataset.importing = 'no';
  }
}

function watchImports() {
  const input = $('#import-input');
  input.addEventListener('change', async () => {
    const files = [...input.files];
    input.value = '';
    await importFiles(files);
  });
  document.addEventListener('dragover', (e) => {
    if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', async (e) => {
    if (!e.dataTransfer || e.dataTransfer.files.length === 0) return;
    e.preventDefault();
    document.body.classList.remove('dropping');
    await importFiles([...e.dataTransfer.files]);
  });
}

