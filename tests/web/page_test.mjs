// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium: keys reach the program, the canvas shows what the headless
// runner captures, tones reach the audio graph, the browser's own keys stay out, no errors.
// node page_test.mjs PAGE_DIR GTN   (GTN: the headless runner, for the reference captures)
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Check, Launch, OpenPage as OpenPageOf, Pixels, Press, RunnerShots, Settled, Differing,
         Summary } from './harness.mjs';

const [pageDir, gtn] = process.argv.slice(2);
if (!pageDir || !gtn) {
  console.error('usage: node page_test.mjs PAGE_DIR GTN');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'index.html'))) {
  console.log(`skipped: no page in ${pageDir} (make web builds it)`);
  process.exit(77);
}

// The same screens from the headless runner: one folder a display.
const shots = mkdtempSync(join(tmpdir(), 'gtn-page-'));
const Script = 'space shot:menu 1 shot:open space shot:type 1 wait:30 shot:round';
for (const display of ['vga', 'hercules'])
  RunnerShots(gtn, [`--display=${display}`, `--keys=${Script}`], join(shots, display));
// A second round of the headless runner at another time of day: other items, stars and gun
// column, the same balls and ground; the round check must take it.
RunnerShots(gtn, ['--start-time=15:47:03', `--keys=${Script}`], join(shots, 'other'));

const { browser, base, server } = await Launch({ '/': pageDir, '/shots/': shots });

async function SameAsShot(page, display, name) {
  const canvas = await Pixels(page);
  const shot = await Pixels(page, `/shots/${display}/${name}.png`);
  const n = Differing(canvas, shot);
  Check(`${display}: the canvas shows the headless '${name}' capture`, n === 0,
        `${canvas.width}x${canvas.height} against ${shot.width}x${shot.height}, ${n} pixels differ`);
}

// BLIMPOLA's scene, as far as it does not hang on the round's random draws (items, stars, the
// gun's column): the silhouettes of the five balls, the ground's edge, the craters, the gun.
function Scene(img) {
  const { width, height, rgb } = img;
  const sky = 0x000000;
  const ground = 0xffff55;  // Ink3: the ground, the stars and the items' outlines
  const ballFill = 0xff5555;
  // The header's box: down to the second line across the screen in the frame's red.
  const across = (y) => rgb.slice(y * width + 8, (y + 1) * width - 8).every((v) => v === ballFill);
  let header = 1;
  while (header < height && !across(header)) ++header;
  ++header;
  // The pixels connected to the seeds through pixels that `inside` takes, in rows lo..hi-1.
  const Flood = (seeds, inside, lo, hi) => {
    const mask = new Uint8Array(width * height);
    const stack = seeds.filter((i) => inside(i));
    for (const i of stack) mask[i] = 1;
    while (stack.length > 0) {
      const i = stack.pop();
      const x = i % width;
      const y = (i - x) / width;
      for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]) {
        if (nx < 0 || nx >= width || ny < lo || ny >= hi) continue;
        const j = ny * width + nx;
        if (mask[j] === 0 && inside(j)) {
          mask[j] = 1;
          stack.push(j);
        }
      }
    }
    return mask;
  };
  // The balls' rows: from the first with their red to the next without it.
  const hasRed = (y) => rgb.slice(y * width + 8, (y + 1) * width - 8).includes(ballFill);
  let ballTop = header;
  while (ballTop < height && !hasRed(ballTop)) ++ballTop;
  let ballBottom = ballTop;
  while (ballBottom < height && hasRed(ballBottom)) ++ballBottom;
  // The ground's edge: for every column, the first row below the balls that is not sky and has
  // five rows below it that are not sky either (a star is one pixel, and they seldom stack).
  const edge = [];
  const notSky = (x, y) => y < height && rgb[y * width + x] !== sky;
  for (let x = 0; x < width; ++x) {
    let y = ballBottom;
    while (y < height && ![0, 1, 2, 3, 4, 5].every((d) => notSky(x, y + d))) ++y;
    edge.push(y);
  }
  // The highest point of the ground, in the middle third (the screen's frame runs down its sides).
  const top = Math.min(...edge.slice(Math.floor(width / 3), Math.floor((2 * width) / 3)));
  // The balls: what is not sky and hangs together with their red, above the ground.
  const seeds = [];
  for (let i = ballTop * width; i < ballBottom * width; ++i) if (rgb[i] === ballFill) seeds.push(i);
  const balls = Flood(seeds, (i) => rgb[i] !== sky, ballTop, ballBottom);
  // On the ground, what is neither ground nor sky: the gun, the lowest thing, and the craters.
  // Inside the screen's frame, one pixel wide.
  const onGround = (i) => {
    const x = i % width;
    const y = Math.floor(i / width);
    return x > 0 && x < width - 1 && y < height - 1 && y >= edge[x] + 2 && rgb[i] !== sky && rgb[i] !== ground;
  };
  let lowest = -1;
  for (let i = width * height - 1; i >= top * width && lowest < 0; --i) if (onGround(i)) lowest = i;
  const gun = Flood(lowest < 0 ? [] : [lowest], onGround, top, height);
  // The gun's item may be drawn in the sky's black: the silhouette closes over it, row by row.
  for (let y = top; y < height; ++y) {
    const row = gun.subarray(y * width, (y + 1) * width);
    const first = row.indexOf(1);
    if (first >= 0) row.fill(1, first, row.lastIndexOf(1) + 1);
  }
  const craters = new Uint8Array(width * height);
  for (let i = top * width; i < width * height; ++i) craters[i] = onGround(i) && gun[i] === 0 ? 1 : 0;
  let gunLeft = width;
  for (let i = 0; i < gun.length; ++i) if (gun[i]) gunLeft = Math.min(gunLeft, i % width);
  return { width, height, top, edge, balls, gun, gunLeft, craters };
}

// Counts where two masks differ, the second moved right by dx.
function MaskDiff(a, b, width, dx = 0) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) {
    const xb = (i % width) - dx;
    const vb = xb >= 0 && xb < width ? b[i - dx] : 0;
    if (a[i] !== vb) ++n;
  }
  return n;
}

const Count = (mask) => mask.reduce((n, v) => n + v, 0);

// The page's round against the headless one: the same balls, ground and craters; the gun the
// same shape on one of the five columns (targets and the gun stand at multiples of MaxX / 6).
function CompareRounds(page, headless, label, report = Check) {
  const p = Scene(page);
  const h = Scene(headless);
  const ballDiff = MaskDiff(p.balls, h.balls, p.width);
  report(`${label}: the five balls stand where the headless round has them`,
        Count(h.balls) > 5000 && ballDiff <= 40, `${ballDiff} of ${Count(h.balls)} pixels differ`);
  // A star just above the edge lifts a column by a pixel or two, in about one column of
  // fourteen; a ground drawn elsewhere moves nearly all of them.
  let edgeDiff = 0;
  for (let x = 0; x < p.width; ++x) if (p.edge[x] !== h.edge[x]) ++edgeDiff;
  report(`${label}: the ground's edge runs where the headless round has it`,
        Math.abs(p.top - h.top) <= 2 && edgeDiff <= p.width / 4,
        `top rows ${p.top} and ${h.top}, ${edgeDiff} of ${p.width} columns differ`);
  const craterDiff = MaskDiff(p.craters, h.craters, p.width);
  report(`${label}: the craters lie where the headless round has them`,
        Count(h.craters) > 1000 && craterDiff <= 20, `${craterDiff} of ${Count(h.craters)} pixels differ`);
  const column = Math.floor((p.width - 1) / 6);
  const dx = p.gunLeft - h.gunLeft;
  const gunDiff = MaskDiff(p.gun, h.gun, p.width, dx);
  report(`${label}: the gun has its shape and stands on a column, ${dx / column} columns over`,
        Count(h.gun) > 300 && dx % column === 0 && gunDiff <= 10,
        `${gunDiff} of ${Count(h.gun)} pixels differ`);
}

// GTN_PAGE_SHOTS=DIR keeps screenshots of the page as a person sees it.
async function Screenshot(page, name) {
  if (process.env.GTN_PAGE_SHOTS) await page.screenshot({ path: join(process.env.GTN_PAGE_SHOTS, `${name}.png`) });
}

// The share of one core the page's main thread takes over `ms`, from Chromium's own count.
async function MainThreadLoad(page, ms) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await busy();
  await page.waitForTimeout(ms);
  const share = (await busy()) - before;
  await cdp.detach();
  return share / (ms / 1000);
}

const errors = [];
const OpenPage = (query) => OpenPageOf(browser, base, errors, query);

try {
  // The reference rounds themselves: another round of the headless runner passes the check,
  // the Hercules round does not.
  {
    const page = await browser.newPage();
    await page.goto(`${base}/index.html?mute`);
    const a = await Pixels(page, '/shots/vga/round.png');
    const b = await Pixels(page, '/shots/other/round.png');
    CompareRounds(b, a, 'headless at two times of day');
    // And it refuses a scene moved by a pixel to the right and down, every part of it.
    const moved = { ...a, rgb: a.rgb.map((v, i) => (i % a.width === 0 || i < a.width ? 0 : a.rgb[i - a.width - 1])) };
    const verdicts = [];
    CompareRounds(moved, a, 'moved', (name, ok) => verdicts.push(ok));
    Check('the round check refuses a scene moved a pixel right and down, in every part',
          verdicts.length === 4 && verdicts.every((ok) => !ok), JSON.stringify(verdicts));
    await page.close();
  }

  // Palette 0 on a VGA card: the title, then the program menu and BLIMPOLA's menus.
  const page = await OpenPage('');
  const title = await page.evaluate(() => ({ ...GtnPage.state, line: !document.getElementById('sound').hidden }));
  Check('the page starts with the title in graphics, the sound waiting for a key',
        title.width === 320 && title.height === 200 && title.audio === 'locked' && title.line,
        JSON.stringify(title));
  await Screenshot(page, 'title');
  console.log(`measured: the title shown ${Math.round(title.firstIdleMs)} ms after the page was asked for; ` +
              `the title takes ${(100 * await MainThreadLoad(page, 3000)).toFixed(1)}% of a core`);
  await Press(page, 'Space', true);
  await SameAsShot(page, 'vga', 'menu');
  console.log(`measured: waiting in the program menu takes ${(100 * await MainThreadLoad(page, 3000)).toFixed(1)}% of a core`);
  const audio = await page.evaluate(() => [GtnPage.state.audio, document.getElementById('sound').hidden]);
  Check('the first key unlocks the sound and takes the line away', audio[0] === 'started' && audio[1],
        JSON.stringify(audio));

  // F5, Backspace and F1 reach the program (which ignores them here), not the browser; Alt+Left
  // is the browser's (headless Chromium does not go back, so manners_test.mjs looks at the
  // events themselves).
  await page.evaluate(() => { window.stillHere = 'yes'; });
  for (const key of ['F5', 'Backspace', 'F1', 'Alt+ArrowLeft']) await page.keyboard.press(key);
  await page.waitForTimeout(500);
  await Settled(page, -1, true);
  const stayed = await page.evaluate(() => [window.stillHere, location.pathname, scrollY]);
  Check('F5, Backspace, F1 and Alt+Left do not leave, reload or scroll the page',
        stayed[0] === 'yes' && stayed[1] === '/index.html' && stayed[2] === 0, JSON.stringify(stayed));
  await SameAsShot(page, 'vga', 'menu');

  // F11 and Alt+Enter: full screen on and off, for the page alone.
  const full = [];
  for (const key of ['F11', 'F11', 'Alt+Enter', 'Alt+Enter']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(300);
    full.push(await page.evaluate(() => document.fullscreenElement !== null));
  }
  Check('F11 and Alt+Enter turn full screen on and off', full.join() === 'true,false,true,false', full.join());

  await Press(page, '1', true);
  await SameAsShot(page, 'vga', 'open');
  await Press(page, 'Space', true);
  await SameAsShot(page, 'vga', 'type');
  await Press(page, '1', false);
  await page.waitForTimeout(1700);
  CompareRounds(await Pixels(page), await Pixels(page, '/shots/vga/round.png'), 'a fresh round');
  await Screenshot(page, 'blimpola');

  // Fire: the shot and its sound. The samples the audio graph carries must move.
  await page.evaluate(() => {
    window.peak = 0;
    const buffer = new Float32Array(GtnPage.analyser.fftSize);
    window.listen = setInterval(() => {
      GtnPage.analyser.getFloatTimeDomainData(buffer);
      for (const v of buffer) window.peak = Math.max(window.peak, Math.abs(v));
    }, 10);
  });
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1500);
  const peak = await page.evaluate(() => {
    clearInterval(window.listen);
    return window.peak;
  });
  Check('the speaker\'s tones reach the page\'s audio graph', peak > 0.05, `peak ${peak.toFixed(3)}`);
  await page.close();

  // Hercules: the same menus in the monochrome text mode.
  const herc = await OpenPage('?display=hercules&mute');
  const hs = await herc.evaluate(() => GtnPage.state);
  Check('Hercules: the title is the 720x348 page', hs.width === 720 && hs.height === 348, JSON.stringify(hs));
  await Screenshot(herc, 'hercules-title');
  await Press(herc, 'Space', true);
  await SameAsShot(herc, 'hercules', 'menu');
  await Press(herc, '1', true);
  await SameAsShot(herc, 'hercules', 'open');
  await Press(herc, 'Space', true);
  await SameAsShot(herc, 'hercules', 'type');
  await Press(herc, '1', false);
  await herc.waitForTimeout(1700);
  await Screenshot(herc, 'hercules-blimpola');
  await herc.close();

  // Opened from a file, as from a school's share: the program comes inside its script.
  {
    const file = await browser.newPage();
    file.on('pageerror', (e) => errors.push(`file: ${e.message}`));
    await file.goto(`file://${resolve(pageDir)}/index.html?mute`);
    await Settled(file, 0, false);
    const fs = await file.evaluate(() => GtnPage.state);
    Check('opened from a file, the page shows the title', fs.width === 320 && fs.height === 200, JSON.stringify(fs));
    await file.close();
  }

  // The end: Q at the title says farewell, and the page offers to start again.
  const end = await OpenPage('?mute');
  await end.keyboard.press('q');
  await end.waitForFunction(() => GtnPage.state.ended, null, { timeout: 15000 });
  await Screenshot(end, 'ended');
  const offer = await end.evaluate(() => !document.getElementById('ended').hidden &&
                                          document.activeElement.id === 'again');
  Check('after Q the page says the program ended and offers to start again', offer);
  await end.close();

  Check('no errors on the console', errors.length === 0, errors.join(' | '));
} finally {
  await browser.close();
  server.close();
  rmSync(shots, { recursive: true, force: true });
}

process.exit(Summary());
