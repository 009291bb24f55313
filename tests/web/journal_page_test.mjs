// SPDX-License-Identifier: GPL-3.0-or-later
// The page's journal in headless Chromium: two rounds played, the page reloaded, the Progress
// report lists both; the link only outside a round; the CSV and the journal file downloaded; a
// player forgotten; a damaged stored journal kept aside. No console error, no request elsewhere.
// Usage: node journal_page_test.mjs PAGE_DIR [PORT]
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { ChromiumArgs, Check, FindChromium, Summary } from './harness.mjs';
import { Serve } from './serve.mjs';

const pageDir = process.argv[2] || 'build/web';
// Port 0: a free port of the system's choosing, so two runs at once never collide.
const port = Number(process.argv[3] || 0);
if (!existsSync(join(pageDir, 'journal.js'))) {
  console.log(`skipped: no page with its journal in ${pageDir} (make web builds it)`);
  process.exit(77);
}
const { chromium } = await import('playwright-core').catch(() => {
  console.error('playwright-core is missing: make web installs it into tests/web/node_modules');
  process.exit(1);
});

const server = await Serve({ '/': pageDir }, port);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: FindChromium(), args: ChromiumArgs });
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 900, height: 700 } });
const errors = [];
const warnings = [];
const outside = [];
const page = await context.newPage();
page.on('console', (m) => {
  if (m.type() === 'error') errors.push(m.text());
  if (m.type() === 'warning') warnings.push(m.text());
});
page.on('pageerror', (e) => errors.push(e.message));
page.on('request', (r) => { if (!r.url().startsWith(base)) outside.push(r.url()); });
page.on('dialog', (d) => d.accept());

const linkShown = () => page.evaluate(() => !document.getElementById('progress-link').hidden);
// Presses a key and waits until the program has drawn its answer (a text or a graphics
// screen) and waits again, its screen unchanged a moment later.
async function Press(key, text, on = page) {
  const since = await on.evaluate(() => GtnPage.state.serial);
  await on.keyboard.press(key);
  for (;;) {
    await on.waitForFunction(([since, text]) => {
      const s = GtnPage.state;
      return s.waiting >= 0 && s.serial > since && s.serial === s.presentedSerial && s.text === text;
    }, [since, text], { timeout: 15000, polling: 20 });
    const serial = await on.evaluate(() => GtnPage.state.serial);
    await on.waitForTimeout(300);
    if ((await on.evaluate(() => GtnPage.state.serial)) === serial) return;
  }
}
async function Saved(n, on = page) {
  await on.waitForFunction((n) => GtnJournal.state.saved >= n, n, { timeout: 15000, polling: 20 });
}
async function Ready(on = page) {
  await on.waitForFunction(() => GtnJournal.state.ready && GtnPage.state.waiting >= 0,
                           null, { timeout: 30000, polling: 20 });
}
// From the title screen into BLIMPOLA's first round of Shapes; Esc then leaves it.
async function IntoARound(on) {
  for (const [key, text] of [['Space', true], ['1', true], ['Space', true], ['1', false]])
    await Press(key, text, on);
}

try {
  await page.goto(`${base}/index.html?mute&player=Tess`);
  await Ready();
  Check('no link on the title screen', !(await linkShown()));
  await Press('Space', true);
  Check('the link in the program menu', await linkShown());
  await Press('1', true);
  await Press('Space', true);
  await Press('1', false);
  Check('no link during a round', !(await linkShown()));
  await Press('Escape', true);
  await Saved(1);
  await Press('1', false);
  await Press('Escape', true);
  await Saved(2);

  await page.reload();
  await Ready();
  await Press('Space', true);
  await page.click('#progress-link');
  await page.waitForFunction(() => GtnJournal.state.shown >= 1, null, { timeout: 15000 });
  const report = await page.evaluate(() => {
    const section = [...document.querySelectorAll('#progress-report section.player')]
      .find((s) => s.dataset.player === 'Tess');
    if (!section) return null;
    const cells = (sel) => [...section.querySelectorAll(`${sel} tbody tr`)].map((tr) =>
      [...tr.children].map((td) => td.textContent));
    return { summary: cells('table.summary'), last: cells('table.last-sitting'),
             charts: section.querySelectorAll('figure.chart canvas').length };
  });
  Check('the report after the reload lists both rounds',
        report && report.summary.length === 1 && report.summary[0][0] === 'BLIMPOLA' &&
        report.summary[0][1] === '2' && report.last.length === 2 &&
        report.last.every((r) => r[1] === 'BLIMPOLA' && r[3] === 'left'),
        JSON.stringify(report));
  Check('its charts drawn', report && report.charts === 4, report && `${report.charts} charts`);
  Check('keys go to the report, not the program', await (async () => {
    const before = await page.evaluate(() => GtnPage.keys.length);
    await page.keyboard.press('2');
    return (await page.evaluate(() => GtnPage.keys.length)) === before;
  })());

  const [csv] = await Promise.all([page.waitForEvent('download'), page.click('#progress-csv')]);
  const lines = readFileSync(await csv.path(), 'utf8').trim().split('\r\n');
  Check('the CSV: the columns and both rounds', lines.length === 3 && lines[0].startsWith('player,ended,game') &&
        lines.slice(1).every((l) => l.startsWith('Tess,') && l.includes(',BLIMPOLA,')), lines.join(' / '));
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#progress-file')]);
  const bytes = readFileSync(await file.path());
  Check('the journal file is an SQLite database', bytes.subarray(0, 15).toString() === 'SQLite format 3');

  await page.click('#progress-report button.forget');
  await page.waitForFunction(() => GtnJournal.state.shown >= 2, null, { timeout: 15000 });
  Check('Forget deletes the player', await page.evaluate(() =>
    !document.querySelector('#progress-report section.player[data-player="Tess"]')));
  await page.keyboard.press('Escape');
  Check('Esc goes back to the game', await page.evaluate(() => !GtnJournal.reportOpen));

  // Two tabs by turns: each writes on top of the stored journal, so neither loses the other's.
  await page.reload();
  await Ready();
  const other = await context.newPage();
  other.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await other.goto(`${base}/index.html?mute&player=Uma`);
  await Ready(other);
  await IntoARound(page);
  await Press('Escape', true);
  await Saved(1);
  await IntoARound(other);
  await Press('Escape', true, other);
  await Saved(1, other);
  await Press('1', false);
  await Press('Escape', true);
  await Saved(2);
  const players = await page.evaluate(async () => {
    const d = await GtnJournal.data();
    return d.rounds.rows.map((r) => r[0]).sort().join(',');
  });
  Check('two tabs by turns lose nothing of each other', players === 'Tess,Tess,Uma', players);
  await other.close();

  // A damaged stored journal: kept under another key, and a new one begun.
  await page.evaluate(() => GtnJournal.busy.then(async () => {
    const idb = await GtnJournal.idb();
    await GtnJournal.store(idb, 'journal.sqlite3', new Uint8Array(5000).fill(7));
    idb.close();
  }));
  await page.reload();
  await Ready();
  const kept = await page.evaluate(async () => {
    const idb = await GtnJournal.idb();
    const bytes = await GtnJournal.stored(idb, 'journal.sqlite3.corrupt-1');
    idb.close();
    return bytes ? bytes.length : 0;
  });
  Check('a damaged journal is kept aside whole', kept === 5000, `${kept} bytes`);
  Check('with one line on the console',
        warnings.filter((w) => w.startsWith('gtn: journal')).length === 1, warnings.join(' | '));
  // Opened from a file (a school's share): SQLite comes inside its script, so the journal works.
  const fromFile = await context.newPage();
  fromFile.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await fromFile.goto(`file://${resolve(pageDir)}/index.html?mute&player=Vic`);
  await Ready(fromFile);
  await IntoARound(fromFile);
  await Press('Escape', true, fromFile);
  await Saved(1, fromFile);
  Check('a page opened from a file keeps its journal', await fromFile.evaluate(async () => {
    const d = await GtnJournal.data();
    return d.rounds.rows.some((r) => r[0] === 'Vic');
  }));
  await fromFile.close();
  Check('no console error', errors.length === 0, errors.join(' | '));
  Check('no request leaves the page', outside.length === 0, outside.join(' '));
} catch (e) {
  Check('the test ran through', false, e.stack);
} finally {
  await browser.close();
  server.close();
}
process.exit(Summary());
