// The web page in a real browser: the demos, the downloads, the plotter's canvas, "Kill
// Elliott", the keyboard and a dropped tape, each compared with the native program's run on the
// same inputs or with what the program must show, worked out by hand. A screenshot of each is
// left in the artefacts folder.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { spawnSync } from 'node:child_process';
import {
  browserStart, clockMasked, commandsFolder, commandsSet, demoFolder, downloaded, folderDownload,
  lineType, nativeRun, pageOpen, run, runEnd, runStart, screenshot, simulator, tapewright,
} from './page_support.js';

let session;
before(async () => { session = await browserStart(); });
after(async () => { await session.stop(); });

const start = 'Quenmark-NT-R: Version 1.3 of 29-MAY-2011\nQuenmark-NT-R: Simulation Starting\n';
const report = (count) => `Quenmark-NT-R: Simulation Completed after ${count} instructions,\n`
  + 'Quenmark-NT-R: time elapsed: #.#s on #-MON-#.\n';

// The native simulator's plot file of the same run, without a window.
function nativePlotFile(folder, name) {
  const result = spawnSync(simulator, ['--no-window', '--plot-file', name], { cwd: folder });
  assert.equal(result.status, 0, result.stderr.toString());
  return readFileSync(join(folder, name));
}

// A PNG decoded by the browser: its size and, row by row, each pixel black (1) or not (0).
function pngPixels(page, bytes) {
  return page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([data], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let black = '';
    for (let i = 0; i < pixels.length; i += 4) black += pixels[i] < 128 ? '1' : '0';
    return { width: image.width, height: image.height, black };
  }, bytes.toString('base64'));
}

// The colour of a pixel of the plotter's canvas, as "r,g,b".
function canvasPixels(page, points) {
  return page.$eval('#plotter', (canvas, list) => {
    const context = canvas.getContext('2d');
    return list.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3))
      .join(','));
  }, points);
}

test('greeting demo: the pane shows the native console, the punched tape downloads the same',
  async () => {
    // The native run, as scripts/demo.sh makes it: Tapewright assembles the tape, the
    // simulator loads it, prints and punches.
    const folder = demoFolder('greeting');
    spawnSync(tapewright, ['--tape', 'program.tape', 'greeting.tw'], { cwd: folder });
    const native = nativeRun(folder);
    assert.equal(native.status, 0);

    const page = await pageOpen(session, '?demo=greeting');
    const shown = await run(page);
    await screenshot(page, 'greeting');
    assert.equal(clockMasked(shown.console), clockMasked(native.console));
    assert.equal(shown.status, 0);
    assert.equal(shown.errors, '');

    const punched = await folderDownload(page, 'greeting.tape');
    assert.equal(punched.name, 'greeting.tape');
    assert.deepEqual(punched.bytes, readFileSync(join(folder, 'greeting.tape')));
    // The tape the page's own Tapewright assembled is the native Tapewright's.
    const assembled = await folderDownload(page, 'program.tape');
    assert.deepEqual(assembled.bytes, readFileSync(join(folder, 'program.tape')));
    assert.deepEqual(page.problems, []);
    await page.close();
  });

test('plotter demo: the canvas shows the square of 100 steps from (320, 160) and its diagonal',
  async () => {
    const page = await pageOpen(session, '?demo=plotter');
    const shown = await run(page);
    await screenshot(page, 'plotter');
    // Five sides of 100 steps, five instructions a step, and the stop at 33; then the command
    // file ends.
    assert.equal(clockMasked(shown.console), `${start}\n\n`
      + 'Quenmark-NT-R: Warning: No ADLIB directive - Algol won\'t run\n'
      + 'Quenmark-NT-R: Stop at  33 encountered\nQuenmark-NT-R: Read Beyond File\n'
      + report(2501));
    assert.equal(shown.status, 0);

    const black = [
      [320, 160], [420, 160], [420, 260], [320, 260],  // the corners
      [370, 160], [420, 210], [370, 260], [320, 210],  // the middle of each side
      [321, 161], [370, 210], [419, 259],  // the diagonal
    ];
    const white = [
      [319, 160], [320, 159], [421, 260], [420, 261],  // just outside the corners
      [370, 209], [371, 210], [330, 250], [410, 170],  // inside, off the diagonal
      [0, 0], [639, 479],
    ];
    assert.deepEqual(await canvasPixels(page, black), black.map(() => '0,0,0'));
    assert.deepEqual(await canvasPixels(page, white), white.map(() => '255,255,255'));

    // The whole paper: here the picture itself, since the pen stayed on it. The SVG is the
    // native program's plot file; the PNG, drawn by the page, has its pixels.
    const folder = demoFolder('plotter');
    const svg = await downloaded(page, () => page.click('#paper-svg'));
    assert.equal(svg.name, 'paper.svg');
    assert.equal(svg.bytes.toString(), nativePlotFile(folder, 'paper.svg').toString());
    const png = await downloaded(page, () => page.click('#paper-png'));
    assert.equal(png.name, 'paper.png');
    const shownPng = await pngPixels(page, png.bytes);
    assert.deepEqual(shownPng, await pngPixels(page, nativePlotFile(folder, 'paper.png')));
    assert.equal(shownPng.width, 640);
    assert.equal(shownPng.height, 480);
    for (const [x, y] of black) assert.equal(shownPng.black[y * 640 + x], '1', `${x}, ${y}`);
    for (const [x, y] of white) assert.equal(shownPng.black[y * 640 + x], '0', `${x}, ${y}`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

test('the whole paper, as SVG and PNG, holds what the pen drew off the picture', async () => {
  // x := 2, y := 1, then ten pen-down steps left and up (38: pen down, up, left): the pen
  // leaves the picture at its top left corner and marks (2, 1), (1, 0) ... (-8, -9).
  const commands = 'OPASC\n^8\n4 30\n15 4865\n4 31\n15 4866\n4 32\n15 4864\n'
    + '10 33\n4 33\n9 12\n8 17\n^30\n+2\n+1\n+38\n-10\nJUMP 8\nQUIT\n';
  const folder = commandsFolder('paper-', commands);

  const page = await pageOpen(session, '?demo=plotter');
  await commandsSet(page, commands);
  const shown = await run(page);
  assert.equal(shown.status, 0);
  const svg = await downloaded(page, () => page.click('#paper-svg'));
  const png = await downloaded(page, () => page.click('#paper-png'));
  await screenshot(page, 'paper-off-the-picture');
  assert.equal(svg.bytes.toString(), nativePlotFile(folder, 'paper.svg').toString());
  const shownPng = await pngPixels(page, png.bytes);
  assert.deepEqual(shownPng, await pngPixels(page, nativePlotFile(folder, 'paper.png')));
  // The paper reaches 8 pixels left of the picture and 9 above it; the marks, moved by (8, 9),
  // are (10, 10) up to (0, 0).
  assert.equal(shownPng.width, 640 + 8);
  assert.equal(shownPng.height, 480 + 9);
  const black = [];
  for (let i = shownPng.black.indexOf('1'); i >= 0; i = shownPng.black.indexOf('1', i + 1)) {
    black.push([i % shownPng.width, Math.floor(i / shownPng.width)]);
  }
  assert.deepEqual(black, Array.from({ length: 11 }, (_, k) => [k, k]));
  await page.close();
});

test('Kill Elliott ends a program that loops for ever, within a second, as closing the window',
  async () => {
    const page = await pageOpen(session, '?demo=plotter');
    // One pen step opens the plotter, then words 10 and 11 jump to each other for ever.
    await commandsSet(page, 'OPASC\n^8\n4 20\n15 4864\n8 11\n8 10\n^20\n+33\nJUMP 8\nQUIT\n');
    const kill = await (await page.$('#kill')).boundingBox();
    await runStart(page);
    // The page stays responsive while the machine runs: the count climbs and frames are drawn.
    await page.waitForFunction(() => /Running: [1-9]\d{6,} instructions/.test(
      document.getElementById('run-state').textContent), { timeout: 30000, polling: 50 });
    const frames = await page.evaluate(() => new Promise((resolve) => {
      let count = 0;
      const started = performance.now();
      const frame = () => {
        count += 1;
        if (performance.now() - started < 500) requestAnimationFrame(frame); else resolve(count);
      };
      requestAnimationFrame(frame);
    }));
    assert.ok(frames >= 5, `only ${frames} frames drawn in half a second`);
    // The operator's click, from its dispatch to the run's end as the page shows it: the time
    // the click takes to reach the page, and the page's own clock from the click to the end.
    await page.evaluate(() => {
      const state = document.getElementById('run-state');
      new MutationObserver(() => {
        if (state.textContent === 'Ended' && window.killEnded === undefined) {
          window.killEnded = performance.now();
        }
      }).observe(state, { childList: true, characterData: true, subtree: true });
      document.getElementById('kill').addEventListener('click', () => {
        window.killClicked = performance.now();
      }, { capture: true, once: true });
    });
    const dispatched = Date.now();
    await page.mouse.click(kill.x + kill.width / 2, kill.y + kill.height / 2);
    const reached = Date.now() - dispatched;
    const shown = await runEnd(page, 5000);
    const took = reached + await page.evaluate(() => window.killEnded - window.killClicked);
    await screenshot(page, 'kill-elliott');
    assert.ok(took < 1000, `the run ended ${took.toFixed(0)} ms after Kill Elliott was clicked`);
    assert.equal(shown.status, 0);
    assert.equal(shown.errors, '');
    const text = clockMasked(shown.console);
    const count = Number(/after (\d+) instructions/.exec(text)?.[1]);
    assert.ok(count > 1000000 && count % 1000 === 0, `ended after ${count} instructions`);
    assert.equal(text, start + report(count));
    // There is no wait at the end: the canvas keeps the pen's one step.
    assert.deepEqual(await canvasPixels(page, [[320, 160], [321, 160], [322, 160]]),
      ['0,0,0', '0,0,0', '255,255,255']);
    assert.equal(await page.$eval('#kill', (button) => button.disabled), true);
    await page.close();
  });

test('a command typed in the input line is obeyed as the native program obeys it at KEYB',
  async () => {
    const commands = '^100\n+5\nKEYB\n';
    const typed = ['DISPLAY 100 101', '^101', '/4 ;+3', 'DISPLAY 101 101', 'QUIT'];
    const folder = commandsFolder('keyboard-', commands);
    const native = nativeRun(folder, `${typed.join('\n')}\n`);

    const page = await pageOpen(session, '?demo=keyboard');
    await commandsSet(page, commands);
    await runStart(page);
    for (const line of typed) {
      await page.waitForSelector('#keyboard.waiting', { timeout: 10000 });
      await lineType(page, line);
    }
    const shown = await runEnd(page);
    await screenshot(page, 'keyboard');
    assert.equal(clockMasked(shown.console), clockMasked(native.console));
    assert.equal(shown.status, native.status);
    assert.deepEqual(await page.$$eval('#typed li', (items) => items.map((item) => item.textContent)),
      typed);
    await page.close();
  });

test('a tape dropped on the page is read by IPRAW', async () => {
  // The program reads the tape row by row and prints each row as a decimal number, until the
  // reader is empty.
  const commands = 'IPRAW data.tape\n^8\n4 20\n15 2048\n15 6144\n8 8\nJUMP 8\nQUIT\n';
  const tape = Buffer.from([0, 10, 141, 65, 200, 255, 1]);
  const folder = commandsFolder('dropped-', commands);
  writeFileSync(join(folder, 'data.tape'), tape);
  const native = nativeRun(folder);

  const page = await pageOpen(session, '?demo=plotter');
  await commandsSet(page, commands);
  await page.$eval('#drop', (target, base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'data.tape'));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, tape.toString('base64'));
  await page.waitForSelector('#folder tr[data-name="data.tape"]');
  const shown = await run(page);
  await screenshot(page, 'dropped-tape');
  assert.equal(clockMasked(shown.console), clockMasked(native.console));
  assert.match(clockMasked(shown.console), /Loaded tape data\.tape into reader\.\n0 10 141 65 200 255 1\n/);
  assert.equal(shown.status, native.status);
  await page.close();
});
