// SPDX-License-Identifier: GPL-3.0-or-later
// The page on a phone and on a tablet, in headless Chromium with touch: each screen's buttons,
// played with taps alone; the page's manifest and icons; the page started again with no network;
// the page opened from a file, as before.
// node touch_test.mjs PAGE_DIR   (GTN_PAGE_SHOTS=DIR keeps the screenshots)
import { appendFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Check, ChromiumArgs, FindChromium, Launch, Summary } from './harness.mjs';
import { Serve } from './serve.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node touch_test.mjs PAGE_DIR');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'index.html'))) {
  console.log(`skipped: no page in ${pageDir} (make web builds it)`);
  process.exit(77);
}
const { chromium } = await import('playwright-core').catch(() => {
  console.error('playwright-core is missing: make web installs it into tests/web/node_modules');
  process.exit(1);
});

// The keys of each screen the taps pass through, as the program names them.
const Sets = {
  title: 'space q',
  programMenu: '1 2 3 4 5 6 q',
  opening: 'space q',
  blimpolaTypes: '1 2 3 4 esc',
  blimpola: 'space enter esc',
  rumbledumTypes: '1 2 esc',
  rumbledum: 'f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 esc',
};

const errors = [];
function Watch(page, name) {
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`${name}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
}

// Waits until the buttons show screen `set` and the program waits for a key there.
async function Wanted(page, set) {
  await page.waitForFunction((set) => {
    const keys = [...document.querySelectorAll('#touch button')].map((b) => b.dataset.key).join(' ');
    return keys === set && GtnPage.state.waiting >= 0;
  }, set, { timeout: 15000, polling: 20 });
}

// Waits until the program waits in ReadKey with its picture shown, after the screen's change
// count has moved on from `since`, and nothing has moved for a while.
async function Settled(page, since = -1) {
  const waiting = (since) => GtnPage.state.waiting === 1 && GtnPage.state.serial !== since &&
                             GtnPage.state.serial === GtnPage.state.presentedSerial;
  for (;;) {
    await page.waitForFunction(waiting, since, { timeout: 15000, polling: 20 });
    const before = await page.evaluate(() => GtnPage.state.serial);
    await page.waitForTimeout(400);
    if (await page.evaluate((before) => GtnPage.state.serial === before && GtnPage.state.waiting === 1,
                            before)) return;
  }
}

// Taps a button; with `next`, waits for the screen that takes those keys. Gives the screen's
// change count before the tap.
async function Tap(page, key, next) {
  const since = await page.evaluate(() => GtnPage.state.serial);
  await page.locator(`#touch button[data-key="${key}"]`).tap();
  if (next) await Wanted(page, next);
  return since;
}

// The canvas's pixels, for telling two pictures apart.
function Canvas(page) {
  return page.evaluate(() => {
    const c = GtnPage.canvas;
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(',');
  });
}

const shotsDir = process.env.GTN_PAGE_SHOTS || '';
async function Screenshot(page, name) {
  const png = await page.screenshot();
  if (shotsDir) {
    mkdirSync(shotsDir, { recursive: true });
    writeFileSync(join(shotsDir, `${name}.png`), png);
  }
  return png;
}

// Where the picture and the buttons are, in CSS pixels, and what the screenshot shows at each
// button's edge.
async function Layout(page, png) {
  return page.evaluate(async (b64) => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    };
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const o = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    o.drawImage(bitmap, 0, 0);
    const scale = bitmap.width / innerWidth;
    const at = (x, y) => Array.from(o.getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data);
    const buttons = [...document.querySelectorAll('#touch button')].map((e) => {
      const b = box(e);
      // The middle of the left border, and the middle of the button.
      return { ...b, key: e.dataset.key, edge: at(b.x + 1, b.y + b.h / 2), inside: at(b.x + 6, b.y + 6) };
    });
    // The page's room for the picture and the buttons: the body, as the layout sized it (the
    // line about the sound and the journal's strip take theirs).
    const body = box(document.body);
    return { top: body.y, width: innerWidth, height: parseFloat(document.body.style.height),
             pageHeight: innerHeight, picture: box(GtnPage.canvas), buttons };
  }, png.toString('base64'));
}

function Overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The buttons at least 48 CSS px (about 12 mm) with room between them, on the page, off the
// picture, beside it (landscape) or under it (portrait); the picture 4:3 and as large as the
// rest of the page allows; the buttons drawn where they stand.
function CheckLayout(where, l, portrait) {
  const p = l.picture;
  const b = l.buttons;
  Check(`${where}: the picture is 4:3`, Math.abs(p.w * 3 - p.h * 4) <= 4, `${p.w}x${p.h}`);
  // The picture fills the page's width (portrait) or height (landscape), or gives way only as
  // far as the buttons need on a small screen.
  const smallest = Math.min(...b.map((r) => Math.min(r.w, r.h)));
  Check(`${where}: the picture is as large as the buttons leave room for`,
        (portrait ? p.w === l.width : p.h >= l.height - 1) || smallest < 48 + 12,
        `${p.w}x${p.h} in ${l.width}x${l.height}`);
  const small = b.filter((r) => r.w < 48 || r.h < 48);
  Check(`${where}: every button is at least 48 CSS px`, b.length > 0 && small.length === 0,
        `${b.length} buttons, smallest ${Math.min(...b.map((r) => Math.min(r.w, r.h)))} px`);
  let closest = Infinity;
  for (let i = 0; i < b.length; ++i)
    for (let j = i + 1; j < b.length; ++j) {
      const dx = Math.max(b[j].x - (b[i].x + b[i].w), b[i].x - (b[j].x + b[j].w), 0);
      const dy = Math.max(b[j].y - (b[i].y + b[i].h), b[i].y - (b[j].y + b[j].h), 0);
      closest = Math.min(closest, Math.max(dx, dy));
    }
  Check(`${where}: room between the buttons`, b.length < 2 || closest >= 8, `${closest} px`);
  const off = b.filter((r) => r.x < 0 || r.y < 0 || r.x + r.w > l.width || r.y + r.h > l.pageHeight);
  Check(`${where}: every button is on the page`, off.length === 0, JSON.stringify(off));
  const placed = b.filter((r) => Overlap(r, p) || (portrait ? r.y < p.y + p.h : r.x < p.x + p.w));
  Check(`${where}: the buttons stand ${portrait ? 'under' : 'beside'} the picture, off it`,
        placed.length === 0, JSON.stringify(placed));
  // The border light, the face the buttons' dark blue.
  const face = [17, 17, 51];
  const unseen = b.filter((r) => Math.min(...r.edge.slice(0, 3)) < 80 ||
                                 face.some((c, i) => Math.abs(r.inside[i] - c) > 8));
  Check(`${where}: the screenshot shows every button where it stands`, unseen.length === 0,
        JSON.stringify(unseen.map((r) => [r.key, r.edge, r.inside])));
}

// Sound only after the person has done something, as a phone's browser has it.
const { browser, base, server } = await Launch({ '/': pageDir }, ['--autoplay-policy=user-gesture-required']);

// Taps alone: title -> program menu -> BLIMPOLA -> a round -> a shot -> Esc back to the
// menus, then RUMBLEDUM, where position 10 turns the whole train round.
async function PlayByTouch(name, viewport) {
  const portrait = viewport.height > viewport.width;
  const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true,
                                             deviceScaleFactor: 2 });
  const page = await context.newPage();
  Watch(page, name);
  await page.goto(`${base}/index.html`);
  await Wanted(page, Sets.title);
  Check(`${name}: the buttons show at once on a touch screen, the sound waits`,
        await page.evaluate(() => GtnTouch.state.shown && matchMedia('(pointer: coarse)').matches &&
                                  GtnPage.audio === null &&
                                  !document.getElementById('sound').hidden));

  await Tap(page, 'space', Sets.programMenu);
  await page.waitForFunction(() => GtnPage.audio !== null && GtnPage.audio.state === 'running',
                             null, { timeout: 3000 }).catch(() => {});
  Check(`${name}: the first touch unlocks the sound`,
        await page.evaluate(() => GtnPage.audio !== null && GtnPage.audio.state === 'running' &&
                                  document.getElementById('sound').hidden));
  // A keyboard on a touch device still types, and the buttons stay.
  await page.keyboard.press('Escape');
  await page.keyboard.press('q');
  await Wanted(page, Sets.title);
  Check(`${name}: a keyboard still works beside the buttons`,
        await page.evaluate(() => GtnTouch.state.shown && !document.getElementById('touch').hidden));
  await Tap(page, 'space', Sets.programMenu);
  await Settled(page);
  CheckLayout(`${name}, program menu`, await Layout(page, await Screenshot(page, `${name}-program-menu`)), portrait);
  const labels = await page.evaluate(() => [...document.querySelectorAll('#touch button')].map((b) => b.textContent));
  Check(`${name}: the program menu's buttons carry its digits and words`,
        labels.join(' ') === '1BLIMPOLA 2TANGLEWICK 3GRUMBLINS 4FIZZLETOP 5DEEPWALLOW 6RUMBLEDUM QQuit',
        labels.join(' '));

  await Tap(page, '1', Sets.opening);
  await Tap(page, 'space', Sets.blimpolaTypes);
  await Tap(page, '1', Sets.blimpola);
  await Settled(page);
  CheckLayout(`${name}, BLIMPOLA`, await Layout(page, await Screenshot(page, `${name}-blimpola`)), portrait);

  // Fire: the shot flies and sounds.
  await page.evaluate(() => {
    const speaker = GtnPage.speaker.bind(GtnPage);
    GtnPage.tones = 0;
    GtnPage.speaker = (hz) => {
      if (hz !== 0) ++GtnPage.tones;
      speaker(hz);
    };
  });
    const aimed = await page.evaluate(() => GtnPage.state.presents);
  await Settled(page, await Tap(page, 'enter'));
  // The shot flies up the screen, picture after picture, and sounds.
  const tones = await page.evaluate(() => GtnPage.tones);
  const flight = (await page.evaluate(() => GtnPage.state.presents)) - aimed;
  Check(`${name}: a tap on Fire fires the gun`, tones > 0 && flight >= 5,
        `${tones} tones, ${flight} pictures`);

  // Move, held: the PC repeats it at its own rate, about 11 a second after half a second.
  const cdp = await context.newCDPSession(page);
  const move = await page.locator('#touch button[data-key="space"]').boundingBox();
  const point = { x: move.x + move.width / 2, y: move.y + move.height / 2, id: 1 };
  const presses = await page.evaluate(() => GtnTouch.state.presses);
  const shown = await page.evaluate(() => GtnPage.state.presents);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(1500);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await Settled(page);
  const moves = (await page.evaluate(() => GtnPage.state.presents)) - shown;
  Check(`${name}: Move held down moves the gun again and again`,
        (await page.evaluate(() => GtnTouch.state.presses)) === presses + 1 && moves >= 6,
        `one press, ${moves} pictures`);

  // Two fingers at once: two keys down together, both let go.
  const fire = await page.locator('#touch button[data-key="enter"]').boundingBox();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [
    point, { x: fire.x + fire.width / 2, y: fire.y + fire.height / 2, id: 2 }] });
  const both = await page.evaluate(() => GtnTouch.held.size);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  Check(`${name}: two fingers hold two keys at once`,
        both === 2 && await page.evaluate(() => GtnTouch.held.size) === 0, `${both} held`);
  await Settled(page);

  await Tap(page, 'esc', Sets.blimpolaTypes);
  await Tap(page, 'esc', Sets.opening);
  await Tap(page, 'q', Sets.programMenu);
  Check(`${name}: Esc leads back through the menus to the program menu, in text mode`,
        await page.evaluate(() => GtnPage.state.text));

  await Tap(page, '6', Sets.opening);
  await Tap(page, 'space', Sets.rumbledumTypes);
  await Tap(page, '1', Sets.rumbledum);
  await Settled(page);
  CheckLayout(`${name}, RUMBLEDUM`, await Layout(page, await Screenshot(page, `${name}-rumbledum`)), portrait);
  const train = await Canvas(page);
  await Settled(page, await Tap(page, 'f10'));
  const turned = await Canvas(page);
  await Settled(page, await Tap(page, 'f10'));
  const back = await Canvas(page);
  Check(`${name}: position 10 turns the train round, and again turns it back`,
        turned !== train && back === train,
        `turned ${turned === train ? 'the same' : 'changed'}, back ${back === train ? 'the same' : 'changed'}`);
  const tens = await page.evaluate(() => document.querySelector('#touch button[data-key="f10"]').textContent);
  Check(`${name}: RUMBLEDUM's buttons are the train's positions`, tens === '10Reverse 10', tens);

  // Turned the other way, the buttons move to the other side of the picture.
  await page.setViewportSize({ width: viewport.height, height: viewport.width });
  await page.waitForTimeout(200);
  CheckLayout(`${name} turned, RUMBLEDUM`, await Layout(page, await Screenshot(page, `${name}-turned`)), !portrait);

  // A small phone held sideways: the picture gives the buttons the room they need.
  if (portrait) {
    await page.setViewportSize({ width: 640, height: 360 });
    await page.waitForTimeout(200);
    CheckLayout(`${name} small and turned, RUMBLEDUM`,
                await Layout(page, await Screenshot(page, `${name}-small-turned`)), false);
  }

  // No zoom, scrolling or selection under a finger, and no long-press menu.
  const manners = await page.evaluate(() => {
    const style = getComputedStyle(document.body);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('#touch button').dispatchEvent(menu);
    return { touch: style.touchAction, select: style.userSelect, menu: menu.defaultPrevented,
             scroll: document.documentElement.scrollHeight <= innerHeight };
  });
  Check(`${name}: no zoom, scrolling, selection or long-press menu`,
        manners.touch === 'none' && manners.select === 'none' && manners.menu && manners.scroll,
        JSON.stringify(manners));
  await context.close();
}

// Installed and offline: the manifest, its icons, the service worker that keeps the page.
async function InstallAndGoOffline() {
  // A copy of the page, to update on the server.
  const copy = mkdtempSync(join(tmpdir(), 'gtn-touch-'));
  cpSync(pageDir, copy, { recursive: true });
  const own = await Serve({ '/': copy });
  const address = `http://127.0.0.1:${own.address().port}`;
  // A profile of its own, as a person's browser has: an install is offered only outside
  // incognito contexts.
  const profile = mkdtempSync(join(tmpdir(), 'gtn-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: FindChromium(), args: ChromiumArgs, viewport: { width: 1024, height: 768 },
  });
  const page = context.pages()[0] || await context.newPage();
  Watch(page, 'offline');
  // Every file the page asks its server for, by address without the query.
  const asked = new Set();
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.origin !== address) return;
    url.search = '';
    asked.add(url.href);
  });
  await page.goto(`${address}/index.html?mute`);
  await Wanted(page, Sets.title);
  const desk = await page.evaluate(() => ({
    hidden: document.getElementById('touch').hidden,
    width: GtnPage.canvas.getBoundingClientRect().width,
    // As large as the page's room allows, whatever else takes its share of the height.
    room: Math.min(innerWidth, Math.floor((parseFloat(document.body.style.height) * 4) / 3)),
  }));
  Check('with a mouse and no touch, no buttons, and the picture as before',
        desk.hidden && desk.width === desk.room, JSON.stringify(desk));

  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const response = await fetch(link.href);
    const json = await response.json();
    const sizes = [];
    for (const icon of json.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      sizes.push(`${icon.sizes}=${image.naturalWidth}x${image.naturalHeight}`);
    }
    return { json, type: response.headers.get('Content-Type'), sizes };
  });
  const m = manifest.json;
  Check('the manifest names the program, full screen, landscape, black',
        m.name === 'GLIMP-TORVA-NESK' && m.short_name === 'GTN' && m.display === 'fullscreen' &&
        m.orientation === 'landscape' && m.theme_color === '#000000' &&
        m.background_color === '#000000', JSON.stringify(m));
  Check('the manifest\'s icons load at 192 and 512 px',
        manifest.sizes.join(' ') === '192x192=192x192 512x512=512x512', manifest.sizes.join(' '));
  const cdp = await context.newCDPSession(page);
  const parsed = await cdp.send('Page.getAppManifest');
  Check('Chromium reads the manifest without a complaint', parsed.errors.length === 0 && parsed.data !== '',
        JSON.stringify(parsed.errors));

  // The service worker installs and keeps every file of the page.
  const files = [...asked].filter((f) => !f.endsWith('/offline.js'));
  const missing = await page.evaluate(async (files) => {
    await navigator.serviceWorker.ready;
    const cache = await caches.open('gtn-page');
    let lacking = files;
    for (let i = 0; i < 100 && lacking.length > 0; ++i) {
      const have = await Promise.all(lacking.map((f) => cache.match(f)));
      lacking = lacking.filter((f, k) => have[k] === undefined);
      if (lacking.length > 0) await new Promise((done) => setTimeout(done, 100));
    }
    return lacking;
  }, files);
  Check('the service worker keeps every file the page asked for', files.length >= 8 && missing.length === 0,
        `${files.length} files, not kept: ${missing.join(' ')}`);
  const installable = await cdp.send('Page.getInstallabilityErrors');
  Check('Chromium finds nothing against installing the page',
        installable.installabilityErrors.length === 0, JSON.stringify(installable.installabilityErrors));

  // The page updated on the server: the next visit replaces the kept file.
  const marker = `// updated ${Date.now()}`;
  appendFileSync(join(copy, 'touch.js'), `\n${marker}\n`);
  await page.reload();
  await Wanted(page, Sets.title);
  const replaced = await page.evaluate(async (marker) => {
    const cache = await caches.open('gtn-page');
    for (let i = 0; i < 100; ++i) {
      const kept = await cache.match(new URL('touch.js', location.href).href);
      if (kept && (await kept.text()).includes(marker)) return true;
      await new Promise((done) => setTimeout(done, 100));
    }
    return false;
  }, marker);
  Check('an update of the page replaces the kept file on the next visit', replaced);

  // No network at all: the server gone and the browser offline.
  own.closeAllConnections();
  await new Promise((done) => own.close(done));
  await context.setOffline(true);
  await page.reload();
  await Wanted(page, Sets.title);
  await page.keyboard.press('Space');
  await Wanted(page, Sets.programMenu);
  const state = await page.evaluate(() => ({
    controlled: navigator.serviceWorker.controller !== null, shown: GtnPage.state.presents > 0,
    text: GtnPage.state.text,
  }));
  Check('with no network the page starts again and reaches the program menu',
        state.controlled && state.shown && state.text, JSON.stringify(state));
  await context.close();
  rmSync(copy, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}

// Each key a screen names, as its button types it, is the key event the keyboard's own key gives.
async function SameAsTheKeyboard() {
  const page = await browser.newPage();
  Watch(page, 'keys');
  await page.setContent('<!doctype html><body tabindex="0"></body>');
  await page.addScriptTag({ path: join(pageDir, 'touch.js') });
  const keyboard = {
    space: 'Space', enter: 'Enter', esc: 'Escape', left: 'ArrowLeft', right: 'ArrowRight',
    ',': 'Comma', '.': 'Period', q: 'KeyQ', a: 'KeyA', e: 'KeyE', n: 'KeyN', r: 'KeyR', c: 'KeyC',
  };
  for (let d = 0; d <= 9; ++d) keyboard[`${d}`] = `Digit${d}`;
  for (let f = 1; f <= 10; ++f) keyboard[`f${f}`] = `F${f}`;
  await page.evaluate(() => {
    window.typed = [];
    addEventListener('keydown', (e) => {
      window.typed.push({ key: e.key, code: e.code });
      e.preventDefault();
    });
  });
  const wrong = [];
  for (const [name, key] of Object.entries(keyboard)) {
    await page.keyboard.press(key);
    const [typed, touched] = await page.evaluate((name) => [window.typed.pop(), TouchKeyEvent(name)], name);
    if (JSON.stringify(typed) !== JSON.stringify(touched)) wrong.push({ name, typed, touched });
  }
  Check('every key a screen names, its button types as the keyboard does', wrong.length === 0,
        JSON.stringify(wrong));
  await page.close();
}

// Opened from a file: no manifest, no service worker, the program as before.
async function FromAFile() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, hasTouch: true });
  const page = await context.newPage();
  Watch(page, 'file');
  await page.goto(`file://${resolve(pageDir)}/index.html?mute`);
  await Wanted(page, Sets.title);
  await page.keyboard.press('Space');
  await Wanted(page, Sets.programMenu);
  const state = await page.evaluate(async () => ({
    manifest: document.querySelector('link[rel="manifest"]') !== null,
    // A page from a file may not even ask.
    workers: await navigator.serviceWorker?.getRegistrations().then((r) => r.length, () => 0) ?? 0,
  }));
  Check('opened from a file, the page plays as before, with no manifest or service worker',
        !state.manifest && state.workers === 0, JSON.stringify(state));
  await context.close();
}

try {
  await PlayByTouch('phone', { width: 390, height: 844 });
  await PlayByTouch('tablet', { width: 1280, height: 800 });
  await InstallAndGoOffline();
  await FromAFile();
  await SameAsTheKeyboard();
  Check('no errors on the console', errors.length === 0, errors.join(' | '));
} finally {
  await browser.close();
  server.close();
}
process.exit(Summary());
