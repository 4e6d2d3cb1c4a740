// The simulator in the browser against the native program on the same workload: the benchmark's
// program (processor_throughput --workload NAME writes it) run RUNS times by the native
// Quenmark-NT and RUNS times by the web page in headless Chromium, taking turns. Each run's time
// is the one its own completion report gives (from start-up to the report), and its count is
// checked against the count the program must execute; the medians are printed, with the
// browser's rate as a share of the native one. In the browser the run also gives the page its
// turn at least every 20 ms, as it does for a person watching.
//
//   node bench/web_throughput.mjs PROCESSOR_THROUGHPUT SIMULATOR [RUNS] [WORKLOAD]
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  browserStart, commandsSet, pageOpen, run, scratch, storeImagesUpload,
} from '../tests/web/page_support.js';

const [throughput, simulator, runsText = '5', workload = 'alu'] = process.argv.slice(2);
const runs = Number(runsText);
if (!throughput || !simulator || !(runs >= 1)) {
  console.error('usage: node bench/web_throughput.mjs PROCESSOR_THROUGHPUT SIMULATOR [RUNS] '
    + '[WORKLOAD]');
  process.exit(2);
}

const folder = scratch('web-throughput-');
const written = spawnSync(throughput, ['--workload', workload, folder]);
if (written.status !== 0) {
  console.error(written.stderr.toString());
  process.exit(1);
}
const expected = Number(written.stdout.toString());

// The count and the seconds of a run's completion report.
function reported(console) {
  const count = /Simulation Completed after (\d+) instructions,/.exec(console);
  const seconds = /time elapsed: (\d+\.\d+)s/.exec(console);
  if (!count || !seconds || Number(count[1]) !== expected) {
    throw new Error(`the run did not report ${expected} instructions:\n${console}`);
  }
  return Number(seconds[1]);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const session = await browserStart();
const page = await pageOpen(session, '?demo=plotter');
await commandsSet(page, readFileSync(join(folder, 'ElliottIn.dat'), 'latin1'));
await storeImagesUpload(page, folder);

const native = [];
const browser = [];
for (let i = 0; i < runs; i += 1) {
  const result = spawnSync(simulator, [], { cwd: folder, maxBuffer: 1 << 26 });
  native.push(reported(result.stdout.toString('latin1')));
  browser.push(reported((await run(page)).console.toString('latin1')));
}
await session.stop();

const nativeRate = expected / median(native);
const browserRate = expected / median(browser);
console.log(`Workload ${workload}, ${expected} instructions, median of ${runs} runs each`);
console.log(`${'where'.padEnd(10)} ${'seconds'.padStart(9)} ${'M instr/s'.padStart(10)}`);
console.log(`${'native'.padEnd(10)} ${median(native).toFixed(3).padStart(9)} `
  + `${(nativeRate / 1e6).toFixed(1).padStart(10)}`);
console.log(`${'browser'.padEnd(10)} ${median(browser).toFixed(3).padStart(9)} `
  + `${(browserRate / 1e6).toFixed(1).padStart(10)}`);
console.log(`The browser runs the workload at ${(browserRate / nativeRate).toFixed(3)} of the `
  + 'native rate.');
