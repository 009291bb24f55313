// SPDX-License-Identifier: GPL-3.0-or-later
// The page's manners in headless Chromium: the browser keeps its own keys, Esc in full screen,
// the pause while hidden, the farewell that goes on blinking, a bad address parameter, the cost.
// node manners_test.mjs PAGE_DIR GTN   (GTN: the headless runner, for the reference captures)
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Check, Differing, Launch, OpenPage as OpenPageOf, Pixels, Press, RunnerShots, Settled,
         Summary } from './harness.mjs';

const [pageDir, gtn] = process.argv.slice(2);
if (!pageDir || !gtn) {
  console.error('usage: node manners_test.mjs PAGE_DIR GTN');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'index.html'))) {
  console.log(`skipped: no page in ${pageDir} (make web builds it)`);
  process.exit(77);
}

const shots = mkdtempSync(join(tmpdir(), 'gtn-manners-'));
RunnerShots(gtn, ['--keys=space shot:menu 1 shot:open space shot:type esc shot:back'], join(shots, 'vga'));
const { browser, base, server } = await Launch({ '/': pageDir, '/shots/': shots });
const errors = [];
const OpenPage = (query) => OpenPageOf(browser, base, errors, query);

async function SameAsShot(page, name, what) {
  const n = Differing(await Pixels(page), await Pixels(page, `/shots/vga/${name}.png`));
  Check(what, n === 0, `${n} pixels differ from the headless '${name}' capture`);
}

// From now on every keydown's defaultPrevented, as it stands once the page has handled it.
async function WatchKeys(page) {
  await page.evaluate(() => {
    window.pressed = [];
    addEventListener('keydown', (e) => window.pressed.push([e.key, e.defaultPrevented]), true);
  });
}

// The page goes out of sight and comes back, as the browser tells it when a tab is switched or
// the window minimised. Headless Chromium has no tabs to switch and never hides a page itself,
// so the test says it in the browser's own words: document.hidden and a visibilitychange.
async function SetHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                         get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The lowest row of the play field with an invader's red in it (GRUMBLINS' left bar excepted).
async function LowestInvaderRow(page) {
  const { width, height, rgb } = await Pixels(page);
  for (let y = height - 2; y >= 0; --y)
    for (let x = 60; x < width - 1; ++x) if (rgb[y * width + x] === 0xff5555) return y;
  return -1;
}

// The share of a core Chromium's renderer and GPU processes take together over `ms`, from their
// CPU time as the browser counts it.
async function RendererAndGpuLoad(ms) {
  const cdp = await browser.newBrowserCDPSession();
  const cpu = async () => {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    return processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU')
      .reduce((sum, p) => sum + p.cpuTime, 0);
  };
  const before = await cpu();
  await new Promise((done) => setTimeout(done, ms));
  const share = (await cpu()) - before;
  await cdp.detach();
  return share / (ms / 1000);
}

try {
  // The keys: the program's are kept from the browser, the browser's stay the browser's.
  {
    const page = await OpenPage('?mute');
    await Press(page, 'Space', true);
    await WatchKeys(page);
    const browsers = ['Control+r', 'Control+l', 'Control+Shift+r', 'Control+Equal', 'Control+Minus',
                      'Control+0', 'Control+t', 'Control+f', 'Control+F5', 'Meta+r', 'Alt+ArrowLeft',
                      'Alt+ArrowRight', 'Alt+d', 'Tab', 'Shift+Tab', 'F12'];
    for (const key of browsers) await page.keyboard.press(key);
    const left = await page.evaluate(() => window.pressed.filter(([key]) => !['Control', 'Shift', 'Alt', 'Meta'].includes(key)));
    Check('the browser\'s keys reach the browser: none of them is prevented',
          left.length === browsers.length && left.every(([, prevented]) => !prevented), JSON.stringify(left));
    await Settled(page, -1, true);
    await SameAsShot(page, 'menu', 'and the program saw none of them');
    await page.evaluate(() => { window.pressed = []; });
    const games = ['a', 'Shift+Z', 'Shift+Comma', 'Shift+Period', 'Space', 'Enter', 'Escape',
                   'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                   'PageUp', 'Insert', 'Delete', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8',
                   'F9', 'F10', 'ShiftLeft', 'ShiftRight', 'Alt+n'];
    for (const key of games) await page.keyboard.press(key);
    // Shift comes down with Shift+Z too, and is kept each time; Alt alone is the browser's.
    const kept = await page.evaluate(() => window.pressed.filter(([key]) => key !== 'Alt'));
    const keys = kept.filter(([key]) => key !== 'Shift').length;
    Check('the program\'s keys are kept from the browser: every one is prevented',
          keys === games.length - 2 && kept.every(([, prevented]) => prevented), JSON.stringify(kept));
    // Alt+N, the last, is the program menu's quirk: it starts game 1.
    await Settled(page, -1, true);
    await SameAsShot(page, 'open', 'Alt+N in the program menu starts BLIMPOLA, as on the PC');
    await page.close();
  }

  // Full screen: one Esc steps back one menu, the browser's Keyboard Lock holding Esc for it.
  {
    const page = await OpenPage('?mute');
    await Press(page, 'Space', true);
    await Press(page, '1', true);
    await Press(page, 'Space', true);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null && GtnPage.state.escape !== 'none');
    const escape = await page.evaluate(() => GtnPage.state.escape);
    if (escape === 'locked') {
      await Press(page, 'Escape', true);
      const still = await page.evaluate(() => document.fullscreenElement !== null);
      await SameAsShot(page, 'back', `in full screen (Esc locked, still full screen: ${still}), one Esc steps back one menu`);
    } else {
      const hint = await page.evaluate(() => !document.getElementById('hint').hidden);
      Check('in full screen without Keyboard Lock the line on leaving it shows', hint);
    }
    await page.close();
  }
  // Where the browser has no Keyboard Lock, the line says once how to leave full screen.
  {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    await context.addInitScript(() => { delete Navigator.prototype.keyboard; });
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(`no lock: ${e.message}`));
    await page.goto(`${base}/index.html?mute`);
    await Settled(page, 0, false);
    const shown = [];
    for (let i = 0; i < 2; ++i) {
      await page.keyboard.press('F11');
      await page.waitForFunction(() => document.fullscreenElement !== null && GtnPage.state.escape === 'hint');
      shown.push(await page.evaluate(() => !document.getElementById('hint').hidden &&
                                           document.getElementById('hint').textContent));
      await page.keyboard.press('F11');
      await page.waitForFunction(() => document.fullscreenElement === null);
      await page.evaluate(() => { document.getElementById('hint').hidden = true; });
    }
    Check('without Keyboard Lock a line on the screen\'s edge says how to leave full screen, once',
          typeof shown[0] === 'string' && shown[0].includes('F11') && shown[1] === false, JSON.stringify(shown));
    await context.close();
  }

  // Hidden 10 s in GRUMBLINS at EXPERT: no step taken, no picture, the round goes on after.
  {
    const page = await OpenPage('?mute');
    for (const key of ['Space', '3', 'Space', '4']) await Press(page, key, true);
    await Press(page, 'a', false);
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    const presents = await page.evaluate(() => GtnPage.state.presents);
    await SetHidden(page, true);
    await page.waitForFunction(() => GtnPage.state.paused);
    const stopped = await Pixels(page);
    const lowStopped = await LowestInvaderRow(page);
    // Keys typed while hidden never reach the program: Esc would leave the round.
    await page.keyboard.press('Escape');
    await page.waitForTimeout(10000);
    const hidden = await page.evaluate(() => [GtnPage.state.paused, GtnPage.state.presents]);
    const during = await Pixels(page);
    await SetHidden(page, false);
    await page.waitForFunction(() => !GtnPage.state.paused);
    const lowAfter = await LowestInvaderRow(page);
    Check('hidden 10 s in GRUMBLINS at EXPERT the PC stands: no picture, the invaders where they were',
          hidden[0] && hidden[1] <= presents + 1 && Differing(stopped, during) === 0 && lowAfter - lowStopped <= 8,
          `paused ${hidden[0]}, ${hidden[1] - presents} pictures while hidden, ` +
          `${Differing(stopped, during)} pixels moved, lowest invader row ${lowStopped} then ${lowAfter}`);
    await page.waitForTimeout(1500);
    const lowLater = await LowestInvaderRow(page);
    const inRound = await page.evaluate(() => !GtnPage.state.text);
    Check('and the round goes on where it was: the invaders step down again, the Esc typed away never came',
          inRound && lowLater > lowAfter, `lowest invader row ${lowAfter} then ${lowLater}`);
    console.log(`measured: GRUMBLINS at EXPERT, renderer and GPU together take ` +
                `${(100 * await RendererAndGpuLoad(10000)).toFixed(1)}% of a core`);
    await page.close();
  }

  // A tone cut by hiding: the speaker falls silent at once and, shown again, the tone sounds for
  // the rest of its length. BLIMPOLA's buzz for a wrong ball is 175 Hz, then 131 Hz, 4 ticks
  // each; the page hides the moment the 175 begins.
  {
    const page = await OpenPage('');
    for (const key of ['Space', '1', 'Space']) await Press(page, key, true);
    await Press(page, '1', false);
    await page.waitForTimeout(1500);
    await page.evaluate(() => {
      window.tones = [];
      window.peaks = [];
      const speaker = GtnPage.speaker.bind(GtnPage);
      // A shot's crackle is 1 ms tones of any pitch, 175 among them: the page hides when a 175
      // has gone on for 50 ms.
      GtnPage.speaker = (hz) => {
        window.tones.push([performance.now(), hz]);
        speaker(hz);
        if (hz !== 175 || window.hiddenAt) return;
        const count = window.tones.length;
        setTimeout(() => {
          if (window.tones.length !== count || window.hiddenAt) return;
          window.hiddenAt = performance.now();
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
          document.dispatchEvent(new Event('visibilitychange'));
        }, 50);
      };
      const buffer = new Float32Array(GtnPage.analyser.fftSize);
      setInterval(() => {
        GtnPage.analyser.getFloatTimeDomainData(buffer);
        window.peaks.push([performance.now(), buffer.reduce((m, v) => Math.max(m, Math.abs(v)), 0)]);
      }, 10);
    });
    // Fire, and move on a ball, until a shot misses.
    for (let shot = 0; shot < 5 && !(await page.evaluate(() => window.hiddenAt)); ++shot) {
      await page.keyboard.press('Enter');
      await page.waitForTimeout(2500);
      if (!(await page.evaluate(() => window.hiddenAt))) await page.keyboard.press('Space');
    }
    await page.waitForTimeout(2000);
    const shownAt = await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
      return performance.now();
    });
    await page.waitForTimeout(1500);
    const { tones, peaks, hiddenAt } = await page.evaluate(() => ({ tones, peaks, hiddenAt }));
    // From the 175 that was cut on.
    const buzz = tones.findLastIndex(([at, hz]) => hz === 175 && at < hiddenAt);
    const after = tones.slice(buzz);
    const hz = after.map(([, hz]) => hz).join(' ');
    const during = after.filter(([at]) => at > hiddenAt + 50 && at < shownAt);
    const resumed = after.find(([at, hz]) => at >= shownAt && hz === 175);
    const low = after.find(([at, hz]) => at >= shownAt && hz === 131);
    const cut = after.find(([at, hz]) => at >= hiddenAt && hz === 0);
    // How long the 175 sounded: before the hiding, and after the showing until the 131.
    const length = cut && resumed && low ? (cut[0] - after[0][0]) + (low[0] - resumed[0]) : NaN;
    Check('a tone cut by hiding: silent at once and nothing while hidden, then the rest of it and on',
          hiddenAt !== undefined && hz.startsWith('175 0 175 131 0') && during.length === 0 &&
          cut[0] - hiddenAt < 30 && length > 150 && length < 400,
          `changes ${hz}, ${during.length} while hidden, the 175 sounded ${Math.round(length)} ms in all ` +
          '(4 ticks are 220 ms)');
    const loudest = (from, to) => peaks.filter(([at]) => at > from && at < to).reduce((m, [, p]) => Math.max(m, p), 0);
    // The audio graph plays some 20 ms behind the program, and its analyser looks 43 ms back.
    const loud = peaks.filter(([at, p]) => at > hiddenAt + 200 && at < shownAt && p >= 0.01)
      .map(([at, p]) => `${Math.round(at - hiddenAt)} ms: ${p.toFixed(2)}`);
    Check('the audio graph is silent while hidden and sounds the tone again after',
          loud.length === 0 && loudest(shownAt, shownAt + 400) > 0.05,
          `${loud.length} loud looks while hidden ${loud.slice(0, 5).join(', ')}, ` +
          `peak ${loudest(shownAt, shownAt + 400).toFixed(3)} after`);
    await page.close();
  }

  // The cost while the program waits for a key: the title, BLIMPOLA's first menu.
  {
    const page = await OpenPage('?mute');
    console.log(`measured: the title, renderer and GPU together take ${(100 * await RendererAndGpuLoad(10000)).toFixed(1)}% of a core`);
    await Press(page, 'Space', true);
    await Press(page, '1', true);
    console.log(`measured: BLIMPOLA's menu, renderer and GPU together take ${(100 * await RendererAndGpuLoad(10000)).toFixed(1)}% of a core`);
    await page.close();
  }

  // The end: the farewell goes on blinking, and Play again starts the program at its title.
  {
    const page = await OpenPage('?mute');
    // Each picture the page presents after the end is kept, with its count, as it was put on
    // the canvas: two in a row are half a blink apart.
    await page.evaluate(() => {
      window.farewell = [];
      const present = GtnPage.present.bind(GtnPage);
      GtnPage.present = (...args) => {
        present(...args);
        if (!GtnPage.state.ended) return;
        const c = GtnPage.canvas;
        window.farewell.push({ presents: GtnPage.state.presents,
                               image: c.getContext('2d').getImageData(0, 0, c.width, c.height) });
      };
    });
    await page.keyboard.press('q');
    await page.waitForFunction(() => GtnPage.state.ended, null, { timeout: 15000 });
    await page.waitForFunction(() => window.farewell.length >= 3, null, { timeout: 5000 });
    // The farewell's window: "Goodbye from" on its row 1, the name (blinking) on row 3; the
    // pixels unlike the black around them in a row's columns, for the last two pictures, and
    // the pixels that differ between the two above the farewell's window.
    const found = await page.evaluate(() => {
      const [a, b] = window.farewell.slice(-2);
      const { width, height } = a.image;
      const cell = { w: width / 40, h: height / 25 };
      const inked = (img, row, col0, cols) => {
        let n = 0;
        for (let y = (row - 1) * cell.h; y < row * cell.h; ++y)
          for (let x = (col0 - 1) * cell.w; x < (col0 - 1 + cols) * cell.w; ++x)
            if (img.data[(y * width + x) * 4] + img.data[(y * width + x) * 4 + 1] + img.data[(y * width + x) * 4 + 2] > 0) ++n;
        return n;
      };
      let above = 0;
      for (let i = 0; i < 10 * cell.h * width * 4; ++i) if (a.image.data[i] !== b.image.data[i]) ++above;
      return { width, height, consecutive: b.presents === a.presents + 1,
               name: [inked(a.image, 13, 10, 16), inked(b.image, 13, 10, 16)],
               goodbye: [inked(a.image, 11, 10, 12), inked(b.image, 11, 10, 12)], above };
    });
    Check('after the end the farewell goes on blinking: half a blink apart one capture has the name, the other not',
          found.width === 360 && found.consecutive && (found.name[0] === 0) !== (found.name[1] === 0) &&
          found.goodbye[0] > 0 && found.goodbye[0] === found.goodbye[1] && found.above === 0,
          JSON.stringify(found));
    const button = await page.evaluate(() => {
      const b = document.getElementById('again');
      const r = b.getBoundingClientRect();
      return { text: b.textContent, bottom: r.bottom, height: innerHeight };
    });
    Check('a "Play again" button stands over the lower edge', button.text === 'Play again' &&
          button.bottom > button.height - 60 && button.bottom <= button.height, JSON.stringify(button));
    await page.click('#again');
    await page.waitForFunction(() => typeof GtnPage !== 'undefined' && GtnPage.state.firstIdleMs > 0 &&
                                   !GtnPage.state.ended, null, { timeout: 15000 });
    await Settled(page, 0, false);
    const title = await page.evaluate(() => GtnPage.state);
    Check('Play again starts the program at its title', title.width === 320 && !title.text, JSON.stringify(title));
    await page.close();
  }

  // A bad address parameter: the program's line, and a link that drops the parameter.
  for (const [query, kept] of [['?colours=SAFE', ''], ['?display=CGA&mute', '?mute='],
                               ['?args=%2F1&volume=150', '?args=%2F1']]) {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    page.on('pageerror', (e) => errors.push(`${query}: ${e.message}`));
    await page.goto(`${base}/index.html${query}`);
    await page.waitForFunction(() => typeof GtnPage !== 'undefined' && GtnPage.state.refused !== '',
                                 null, { timeout: 15000 });
    const shown = await page.evaluate(() => ({
      line: document.getElementById('refusal').textContent,
      link: document.getElementById('usual').getAttribute('href'),
      text: document.getElementById('usual').textContent,
      visible: !document.getElementById('refused').hidden,
    }));
    const option = /[?&]([a-z]+)=([^&]+)/.exec(query.replace('args=%2F1&', ''));
    Check(`${query}: the program's line about it and a link to the usual settings`,
          shown.visible && shown.line.startsWith('gtn: ') &&
          shown.line.includes(`'--${option[1]}=${option[2]}'`) &&
          shown.text === 'Start with the usual settings' && shown.link === `/index.html${kept}`,
          JSON.stringify(shown));
    // The new page loaded, not the old one going: only then is its GtnPage there to ask.
    await Promise.all([
      page.waitForURL((url) => url.pathname === '/index.html' && url.search === kept),
      page.click('#usual'),
    ]);
    await Settled(page, 0, false);
    Check(`${query}: the link starts the program`, await page.evaluate(() => GtnPage.state.width === 320));
    await page.close();
  }

  Check('no errors on the console', errors.length === 0, errors.join(' | '));
} finally {
  await browser.close();
  server.close();
  rmSync(shots, { recursive: true, force: true });
}
process.exit(Summary());
