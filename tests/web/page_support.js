// What the browser tests share: Debian's Chromium started headless by puppeteer-core, the page
// served from build-web by a server of the tests' own, the page's controls worked as an operator
// works them, its downloads caught, and the native programs run on the same inputs.
import { spawnSync } from 'node:child_process';
import {
  cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { staticServe } from './static_server.js';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageFolder = process.env.QUENMARK_PAGE ?? join(root, 'build-web/web/page');
const nativeBuild = process.env.QUENMARK_NATIVE ?? join(root, 'build');
export const artefacts = process.env.QUENMARK_ARTEFACTS ?? join(root, 'build-web/browser-tests');
export const simulator = join(nativeBuild, 'simulator/Quenmark-NT');
export const tapewright = join(nativeBuild, 'tools/tapewright/Tapewright');
const caseFolder = join(nativeBuild, 'tests/web/case_folder');

// The browser and the server, for all the tests of a file.
export async function browserStart() {
  mkdirSync(artefacts, { recursive: true });
  const { server, address } = await staticServe(pageFolder);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: scratch('chromium-profile-'),
    // The machine's network is closed: a browser that reaches out for updates, components or
    // sync is refused, so it is told not to. A container's small shared memory is not used.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-dev-shm-usage'],
  });
  return {
    browser,
    address,
    async stop() {
      await browser.close();
      server.close();
    },
  };
}

// A folder of its own under the system's temporary folder.
export function scratch(prefix = 'quenmark-web-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// A fresh page (and so a fresh machine and working folder), loaded and ready.
export async function pageOpen(session, query = '') {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1400, height: 1150 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.problems = problems;
  await page.goto(`${session.address}${query}`);
  await page.waitForFunction(() => document.getElementById('run-state').textContent === 'Ready',
    { timeout: 30000 });
  return page;
}

export async function commandsSet(page, text) {
  await page.$eval('#commands', (element, value) => { element.value = value; }, text);
}

export async function runStart(page) {
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('run-state').textContent !== 'Ready');
}

export async function runEnd(page, timeout = 60000) {
  await page.waitForFunction(() => document.getElementById('run-state').textContent === 'Ended',
    { timeout, polling: 20 });
  return runResult(page);
}

// What the run showed: the teleprinter pane's text as the console's bytes (one character each),
// the exit status, and what it wrote to standard error.
export async function runResult(page) {
  const text = await page.$eval('#teleprinter', (element) => element.textContent);
  return {
    console: Buffer.from(text, 'latin1'),
    status: Number(await page.$eval('#exit-status', (element) => element.dataset.status)),
    errors: await page.$eval('#standard-error', (element) => element.textContent),
  };
}

export async function run(page) {
  await runStart(page);
  return runEnd(page);
}

// Sends a line from the input line, as the operator does.
export async function lineType(page, text) {
  await page.type('#keyboard-line', text);
  await page.keyboard.press('Enter');
}

export async function screenshot(page, name) {
  await page.screenshot({ path: join(artefacts, `${name}.png`) });
}

// Catches what the next `click` downloads: resolves to its bytes.
export async function downloaded(page, click) {
  const folder = scratch('download-');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  const done = new Promise((resolvePromise, reject) => {
    cdp.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') resolvePromise();
      if (event.state === 'canceled') reject(new Error('download canceled'));
    });
  });
  await click();
  await done;
  const [name] = readdirSync(folder);
  const bytes = readFileSync(join(folder, name));
  rmSync(folder, { recursive: true });
  await cdp.detach();
  return { name, bytes };
}

// Clicks the download button of a file in the working folder's list.
export function folderDownload(page, name) {
  return downloaded(page, () => page.click(`#folder tr[data-name="${name}"] button.download`));
}

// The native simulator run in `folder` with `input` on standard input.
export function nativeRun(folder, input = '') {
  const result = spawnSync(simulator, [], { cwd: folder, input, timeout: 60000 });
  return { console: result.stdout, status: result.status, errors: result.stderr.toString() };
}

// Blank store images made by the native Tapewright, as scripts/demo.sh makes them.
export function blankImages(folder) {
  spawnSync(tapewright, ['--images', folder], { input: '' });
}

// A scratch folder with blank store images and the command file `commands`.
export function commandsFolder(prefix, commands) {
  const folder = scratch(prefix);
  blankImages(folder);
  writeFileSync(join(folder, 'ElliottIn.dat'), commands);
  return folder;
}

export const storeImages = ['Quenmark-NT.M0.dat', 'Quenmark-NT.M1.dat'];

// The page told to run on the store images of `folder`, each that it holds chosen as a user
// chooses it.
export async function storeImagesUpload(page, folder) {
  await page.click('input[name=store][value=images]');
  for (const [index, image] of storeImages.entries()) {
    if (existsSync(join(folder, image))) {
      const input = await page.$(`#image-m${index}`);
      await input.uploadFile(join(folder, image));
    }
  }
}

// A demo's folder copied into a scratch folder with blank store images.
export function demoFolder(name) {
  const folder = scratch(`demo-${name}-`);
  cpSync(join(root, 'demo', name), folder, { recursive: true });
  blankImages(folder);
  return folder;
}

// The console text with the clock digits of the report lines masked, as the native end-to-end
// tests mask them.
export function clockMasked(bytes) {
  const result = spawnSync(caseFolder, ['mask'], { input: bytes });
  if (result.status !== 0) throw new Error(`case_folder mask: ${result.stderr}`);
  return result.stdout.toString('latin1');
}

// An end-to-end case laid out by the native fixture: its working folder, and the files the run
// must leave with their bytes.
export function caseLayOut(caseName) {
  const out = scratch(`case-${caseName}-`);
  const result = spawnSync(caseFolder,
    ['lay', join(root, 'tests/end_to_end/cases', caseName), out]);
  if (result.status !== 0) throw new Error(`case_folder lay: ${result.stderr}`);
  return { work: join(out, 'work'), files: join(out, 'files') };
}
