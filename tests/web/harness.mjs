// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's tests share: the browser, the served page, the checks, waits and canvas reads.
import { execFileSync } from 'node:child_process';
import { mkdirSync, statSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { Serve } from './serve.mjs';

let passed = 0;
let failed = 0;
export function Check(name, ok, detail = '') {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
}

// Prints the count and gives the exit code.
export function Summary() {
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

// The browser on PATH (or in CHROMIUM), never one of the automation package's own.
export function FindChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      try {
        if (statSync(join(dir, name)).isFile()) return join(dir, name);
      } catch {}
  throw new Error('no chromium on PATH');
}

// Chromium's switches for a quiet run that fetches nothing of its own.
export const ChromiumArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                             '--disable-component-update', '--disable-sync', '--disable-quic'];

// Headless Chromium (with `args` besides its usual switches) and the page's folders served:
// { browser, base, server }.
export async function Launch(roots, args = []) {
  const { chromium } = await import('playwright-core').catch(() => {
    console.error('playwright-core is missing: make web installs it into tests/web/node_modules');
    process.exit(1);
  });
  const server = await Serve(roots);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: FindChromium(),
    args: [...ChromiumArgs, ...args],
  });
  return { browser, base, server };
}

// In the page: the canvas, or a PNG of the headless runner, as 0xRRGGBB numbers; for the canvas
// also the count of pictures presented, taken with it.
export async function Pixels(page, url = null) {
  return page.evaluate(async (url) => {
    let data;
    let width;
    let height;
    let presents;
    if (url === null) {
      presents = GtnPage.state.presents;
      const c = GtnPage.canvas;
      ({ width, height } = c);
      data = c.getContext('2d').getImageData(0, 0, width, height).data;
    } else {
      const blob = await (await fetch(url)).blob();
      const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      ({ width, height } = bitmap);
      const o = new OffscreenCanvas(width, height).getContext('2d');
      o.drawImage(bitmap, 0, 0);
      data = o.getImageData(0, 0, width, height).data;
    }
    const rgb = new Array(width * height);
    for (let i = 0; i < rgb.length; ++i) rgb[i] = (data[i * 4] << 16) | (data[i * 4 + 1] << 8) | data[i * 4 + 2];
    return { width, height, rgb, presents };
  }, url);
}

// Waits until the program idles for a key with the screen it drew on the canvas (and, in
// text modes, the cursor's visible phase, as the headless captures show it), after `since`.
export async function Settled(page, since, text) {
  const ready = () => page.waitForFunction(([since, text]) => {
    // Just after a navigation the new document may not have run the page's script yet.
    if (typeof GtnPage === 'undefined') return false;
    const s = GtnPage.state;
    return s.waiting >= 0 && s.serial > since && s.serial === s.presentedSerial &&
           s.text === text && (!text || s.phase);
  }, [since, text], { timeout: 15000, polling: 10 });
  await ready();
  // A screen that keeps changing is not settled yet: look again a little later.
  const serial = await page.evaluate(() => GtnPage.state.serial);
  await page.waitForTimeout(300);
  await ready();
  const now = await page.evaluate(() => GtnPage.state.serial);
  if (now !== serial) await Settled(page, since, text);
}

export async function Press(page, key, text) {
  const since = await page.evaluate(() => GtnPage.state.serial);
  await page.keyboard.press(key);
  await Settled(page, since, text);
}

export function Differing(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let n = 0;
  for (let i = 0; i < a.rgb.length; ++i) if (a.rgb[i] !== b.rgb[i]) ++n;
  return n;
}

// Opens index.html with `query` in a new page of `browser`, console errors into `errors`, and
// waits for the title.
export async function OpenPage(browser, base, errors, query) {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`${query}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`${query}: ${e.message}`));
  await page.goto(`${base}/index.html${query}`);
  await Settled(page, 0, false);
  return page;
}

// The headless runner's screens, as the shots of its script in `dir` (exit 3: the script used up).
export function RunnerShots(gtn, args, dir) {
  mkdirSync(dir, { recursive: true });
  try {
    execFileSync(gtn, ['--headless', ...args, `--shots=${dir}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    if (e.status !== 3) throw e;
  }
}
