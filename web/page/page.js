// The page: the operator's controls, the working folder, and the devices the machine shows
// (teleprinter pane, keyboard line, plotter canvas). The machine itself is in machine.js.
import { machineLoad } from './machine.js';
import { canvasPng, paperCanvas } from './paper.js';

const element = (id) => document.getElementById(id);

// The demos: each a command file and the files it needs in the working folder, fetched from
// demos/NAME/; a Tapewright source is assembled into its tape as scripts/demo.sh does.
const demos = {
  greeting: { files: ['greeting.tw'], assemble: { source: 'greeting.tw', tape: 'program.tape' } },
  plotter: { files: [] },
  keyboard: { files: [] },
};

const storeImages = ['Quenmark-NT.M0.dat', 'Quenmark-NT.M1.dat'];
const commandFile = 'ElliottIn.dat';
// The working folder's files that the folder shows: not the command file or a store image.
const folderFile = (name) => name !== commandFile && !storeImages.includes(name);

// A blank store image: 8192 words of 0, written as "top bot" pairs.
const zeroImage = new TextEncoder().encode('0 0\n'.repeat(8192));

// ---- The machine's text is bytes: each byte of a file or of the console is one character of
// the page, its code, and each character typed is one byte. A character beyond code 255 cannot
// be given to the machine.

function bytesText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

// The bytes of `text`; throws, naming the line and column, at a character beyond code 255.
function textBytes(text, what) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code > 255) {
      const before = text.slice(0, i).split('\n');
      throw new Error(`${what}:${before.length}:${before.at(-1).length + 1}: the character `
        + `"${String.fromCodePoint(text.codePointAt(i))}" is not one byte`);
    }
    bytes[i] = code;
  }
  return bytes;
}

// ---- The teleprinter, as the native console shows it. The pane keeps the last mebibyte or two
// of a long run.

const teleprinter = element('teleprinter');
const keptBytes = 1 << 20;
let shownBytes = 0;
let droppedBytes = 0;

function teleprinterWrite(bytes) {
  const atEnd = teleprinter.scrollTop + teleprinter.clientHeight >= teleprinter.scrollHeight - 4;
  teleprinter.append(bytesText(bytes));
  shownBytes += bytes.length;
  if (shownBytes > 2 * keptBytes) {
    const text = teleprinter.textContent;
    droppedBytes += text.length - keptBytes;
    teleprinter.textContent = text.slice(text.length - keptBytes);
    shownBytes = keptBytes;
    const note = element('teleprinter-dropped');
    note.textContent = `The first ${droppedBytes} characters of this run's output are not shown.`;
    note.hidden = false;
  }
  if (atEnd) teleprinter.scrollTop = teleprinter.scrollHeight;
}

function teleprinterClear() {
  teleprinter.textContent = '';
  shownBytes = droppedBytes = 0;
  element('teleprinter-dropped').hidden = true;
}

// ---- The plotter's canvas

const plotter = element('plotter');
const plotterContext = plotter.getContext('2d');

function plotterBlank() {
  plotterContext.fillStyle = 'white';
  plotterContext.fillRect(0, 0, plotter.width, plotter.height);
}

// ---- The working folder: every file but the command file and the store images, which have
// their own controls. Files the last run made or changed are marked as punched.

let punched = new Set();
let running = false;

function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// While a run goes on only "Kill Elliott" is offered; after it, all but that.
function controlsRunning(on) {
  for (const id of ['run', 'demo', 'paper-png', 'paper-svg']) element(id).disabled = on;
  element('kill').disabled = !on;
}

function folderShow() {
  const body = element('folder').querySelector('tbody');
  body.textContent = '';
  for (const [name, bytes] of machine.files()) {
    if (!folderFile(name)) continue;
    const row = body.insertRow();
    row.dataset.name = name;
    const nameCell = row.insertCell();
    nameCell.textContent = name;
    if (punched.has(name)) {
      nameCell.classList.add('punched');
      nameCell.title = 'written by the last run';
    }
    row.insertCell().textContent = String(bytes.length);
    const save = document.createElement('button');
    save.type = 'button';
    save.className = 'download';
    save.textContent = 'Download';
    save.addEventListener('click', () => download(name, new Blob([machine.files().get(name)])));
    row.insertCell().append(save);
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = 'Remove';
    remove.disabled = running;
    remove.addEventListener('click', () => {
      machine.fileRemove(name);
      punched.delete(name);
      folderShow();
    });
    row.insertCell().append(remove);
  }
  element('folder').hidden = body.rows.length === 0;
}

// The user's store images, by name, as chosen or dropped; choosing one chooses the user's images.
const chosenImages = new Map();
function imageChoose(name, bytes) {
  chosenImages.set(name, bytes);
  document.querySelector('input[name=store][value=images]').checked = true;
}

async function filesTake(files) {
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (storeImages.includes(file.name)) {
      imageChoose(file.name, bytes);
    } else if (file.name === commandFile) {
      element('commands').value = bytesText(bytes);
    } else {
      machine.fileWrite(file.name, bytes);
      punched.delete(file.name);
    }
  }
  folderShow();
}

// ---- The demos

async function demoLoad(name) {
  const demo = demos[name] ?? demos.greeting;
  const fetchText = async (file) => {
    const response = await fetch(`demos/${name}/${file}`);
    if (!response.ok) throw new Error(`demos/${name}/${file}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
  };
  element('demo').value = name;
  element('commands').value = bytesText(await fetchText(commandFile));
  for (const file of machine.files().keys()) {
    if (folderFile(file)) machine.fileRemove(file);
  }
  punched = new Set();
  for (const file of demo.files) machine.fileWrite(file, await fetchText(file));
  if (demo.assemble) {
    element('standard-error').textContent = '';
    machine.assemble(demo.assemble.source, demo.assemble.tape);
  }
  folderShow();
}

// ---- A run

function runState(text) {
  element('run-state').textContent = text;
}

async function run() {
  let commands;
  try {
    commands = textBytes(element('commands').value, commandFile);
  } catch (refusal) {
    runState(refusal.message);
    return;
  }
  running = true;
  controlsRunning(true);
  element('exit-status').textContent = '';
  element('standard-error').textContent = '';
  element('paper-state').textContent = '';
  teleprinterClear();
  plotterBlank();
  runState('Running');

  machine.fileWrite(commandFile, commands);
  const zero = document.querySelector('input[name=store]:checked').value === 'zero';
  for (const name of storeImages) {
    machine.fileRemove(name);
    if (zero) {
      machine.fileWrite(name, zeroImage);
    } else if (chosenImages.has(name)) {
      machine.fileWrite(name, chosenImages.get(name));
    }
  }
  const before = machine.files();
  folderShow();

  let status;
  try {
    status = await machine.run();
  } catch (failure) {
    // A fault of the page's machine itself, not of the simulated one: the page must be loaded
    // again.
    element('standard-error').append(`The page's machine failed: ${failure.message ?? failure}\n`);
    status = 'none: load the page again';
  }
  running = false;

  const after = machine.files();
  punched = new Set();
  for (const [name, bytes] of after) {
    const old = before.get(name);
    if (!old || old.length !== bytes.length || old.some((byte, i) => byte !== bytes[i])) {
      punched.add(name);
    }
  }
  folderShow();
  element('exit-status').textContent = `Exit status ${status}`;
  element('exit-status').dataset.status = String(status);
  runState('Ended');
  controlsRunning(false);
}

// ---- Start: the machine, the demo the address asks for, the controls.

let machine;
try {
  machine = await machineLoad({
    teleprinterWrite,
    errorLine: (text) => element('standard-error').append(`${text}\n`),
    plotterShow: (rgba, width, height) => {
      plotterContext.putImageData(new ImageData(rgba, width, height), 0, 0);
    },
    keyboardWaiting: (waiting) => {
      element('keyboard').classList.toggle('waiting', waiting);
      element('keyboard-state').textContent = waiting ? 'waiting for a line' : '';
      if (waiting) element('keyboard-line').focus();
    },
    progress: (instructions) => runState(`Running: ${instructions} instructions`),
  });
} catch (failure) {
  runState(`The machine could not be loaded: ${failure.message ?? failure}`);
  throw failure;
}

plotterBlank();
element('run').addEventListener('click', run);
element('kill').addEventListener('click', () => machine.kill());
element('demo').addEventListener('change', (event) => {
  demoLoad(event.target.value);
  history.replaceState(null, '', `?demo=${event.target.value}`);
});
element('keyboard').addEventListener('submit', (event) => {
  event.preventDefault();
  const line = element('keyboard-line');
  try {
    machine.typeLine(textBytes(line.value, 'keyboard'));
  } catch (refusal) {
    element('keyboard-state').textContent = refusal.message;
    return;
  }
  const item = document.createElement('li');
  item.textContent = line.value;
  element('typed').append(item);
  element('typed').scrollTop = element('typed').scrollHeight;
  line.value = '';
});
element('files').addEventListener('change', (event) => filesTake(event.target.files));
for (const [id, name] of [['image-m0', storeImages[0]], ['image-m1', storeImages[1]]]) {
  element(id).addEventListener('change', async (event) => {
    const [file] = event.target.files;
    if (!file) return;
    imageChoose(name, new Uint8Array(await file.arrayBuffer()));
  });
}
const drop = element('drop');
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  filesTake(event.dataTransfer.files);
});
// The whole paper's picture files: a note on marks that lay beyond the largest picture.
function paperNote(picture) {
  element('paper-state').textContent = picture.leftOut > 0
    ? `${picture.leftOut} pen marks lay beyond the largest picture and are not in it` : '';
}

element('paper-png').addEventListener('click', async () => {
  const picture = machine.paperPicture();
  paperNote(picture);
  const canvas = paperCanvas(picture);
  if (!canvas) {
    element('paper-state').textContent = `The paper is ${picture.width} by ${picture.height} `
      + 'pixels, too large for a PNG drawn here: take the SVG.';
    return;
  }
  download('paper.png', await canvasPng(canvas));
});
element('paper-svg').addEventListener('click', () => {
  paperNote(machine.paperExtent());
  download('paper.svg', new Blob([machine.paperSvg()], { type: 'image/svg+xml' }));
});

await demoLoad(new URLSearchParams(location.search).get('demo') ?? 'greeting');
element('run').disabled = false;
runState('Ready');
