// The machine behind the page: the simulator compiled to WebAssembly (quenmark.js), its working
// folder in memory, and the page's side of the calls the running simulator makes
// (page_devices.cpp): the teleprinter, the page's turn, the keyboard and the plotter's canvas.
import createQuenmark from './quenmark.js';

const workingFolder = '/work';
const teleprinterDevice = '/dev/teleprinter';

// Gives the browser its turn: the page draws and the operator's clicks and keys are handled.
// A message to ourselves comes back at once, without the few milliseconds a timer waits.
function browserTurn() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Loads the machine. `view` is told what the run shows:
//   teleprinterWrite(bytes)   console output, a piece at a time, as the program writes it
//   errorLine(text)           a line the run wrote to standard error
//   plotterShow(rgba, w, h)   the plotter's picture as it now is
//   keyboardWaiting(waiting)  the run waits for a line of the keyboard, or no longer waits
//   progress(instructions)    the instruction count, at the page's turns while the machine runs
export async function machineLoad(view) {
  let typedLines = [];  // lines sent before the run asked for them, as bytes
  let keyboardLine = null;  // the line the run is taking
  let lineWaiter = null;  // resolves the run's wait for a line
  let killRequested = false;
  let running = false;

  const module = await createQuenmark({
    printErr: (text) => view.errorLine(text),
    page: {
      plotterShow: (pixels, width, height) => {
        const bytes = module.HEAPU8.slice(pixels, pixels + width * height * 4);
        view.plotterShow(new Uint8ClampedArray(bytes.buffer), width, height);
      },
      turn: async (instructions) => {
        view.progress(instructions);
        await browserTurn();
        return killRequested;
      },
      keyboardLineWait: () => {
        if (killRequested) return Promise.resolve(-1);
        if (typedLines.length > 0) {
          keyboardLine = typedLines.shift();
          return Promise.resolve(keyboardLine.length);
        }
        view.keyboardWaiting(true);
        return new Promise((resolve) => {
          lineWaiter = resolve;
        });
      },
      keyboardLineCopy: (address) => module.HEAPU8.set(keyboardLine, address),
    },
  });

  const FS = module.FS;
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open: () => {},
    close: () => {},
    read: () => 0,
    write: (stream, buffer, offset, length) => {
      view.teleprinterWrite(buffer.slice(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(teleprinterDevice, device);
  FS.mkdir(workingFolder);
  FS.chdir(workingFolder);

  // Ends the wait for a line with `length` (-1: the keyboard's input has ended).
  function lineWaitEnd(length) {
    const resolve = lineWaiter;
    lineWaiter = null;
    view.keyboardWaiting(false);
    resolve(length);
  }

  return {
    // The files of the working folder, by name, each as its bytes.
    files() {
      const files = new Map();
      for (const name of FS.readdir(workingFolder)) {
        const path = `${workingFolder}/${name}`;
        if (FS.isFile(FS.stat(path).mode)) files.set(name, FS.readFile(path));
      }
      return files;
    },
    fileWrite(name, bytes) {
      FS.writeFile(`${workingFolder}/${name}`, bytes);
    },
    fileRemove(name) {
      if (FS.analyzePath(`${workingFolder}/${name}`).exists) FS.unlink(`${workingFolder}/${name}`);
    },
    // Tapewright assembles the source file into a load tape, both in the working folder; its
    // complaints reach errorLine. Returns Tapewright's status.
    assemble(source, tape) {
      return module.ccall('page_assemble', 'number', ['string', 'string'], [source, tape]);
    },
    // One run on the working folder; resolves to the exit status.
    async run() {
      killRequested = false;
      running = true;
      try {
        return await module.ccall('page_run', 'number', [], [], { async: true });
      } finally {
        running = false;
        typedLines = [];
      }
    },
    // "Kill Elliott": a running program ends at its next thousandth instruction, as when the
    // plot window is closed; a run waiting for the keyboard finds the keyboard's input ended.
    kill() {
      if (!running) return;
      killRequested = true;
      if (lineWaiter) lineWaitEnd(-1);
    },
    // A line of bytes from the input line, for the keyboard or as typed reader data.
    typeLine(bytes) {
      if (lineWaiter) {
        keyboardLine = bytes;
        lineWaitEnd(bytes.length);
      } else {
        typedLines.push(bytes);
      }
    },
    // The last run's paper: its picture's size, where the canvas's (0, 0) lies in it, and the
    // number of marks beyond the largest picture.
    paperExtent() {
      const at = module.ccall('page_paper_picture', 'number', [], []) / 8;
      const [width, height, originX, originY, leftOut] = module.HEAPF64.slice(at, at + 5);
      return { width, height, originX, originY, leftOut };
    },
    // The same with the runs of marked pixels (row, first column, length, three numbers a run)
    // in the picture's coordinates.
    paperPicture() {
      const extent = this.paperExtent();
      const countAddress = module._malloc(4);
      const address = module.ccall('page_paper_runs', 'number', ['number'], [countAddress]);
      const count = module.HEAP32[countAddress / 4];
      module._free(countAddress);
      const runs = module.HEAP32.slice(address / 4, address / 4 + count * 3);
      return { ...extent, runs };
    },
    // The last run's paper as an SVG document, from the simulator's own writer.
    paperSvg() {
      return module.ccall('page_paper_svg', 'string', [], []);
    },
  };
}
