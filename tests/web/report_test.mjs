// SPDX-License-Identifier: GPL-3.0-or-later
// gtn --report in headless Chromium, opened from file://: no request leaves the file, no console
// error, every chart drawn, the figures those of the journal, the names shown as text; and the
// CSV read back equal to the journal's rows.
// Usage: node report_test.mjs GTN. GTN_REPORT_SHOTS=DIR keeps a screenshot of the report.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { ChromiumArgs, Check, FindChromium, Summary } from './harness.mjs';

const gtn = resolve(process.argv[2] || '');
const { chromium } = await import('playwright-core').catch(() => {
  console.log('skipped: playwright-core is missing (make web installs it into tests/web/node_modules)');
  process.exit(77);
});

const work = mkdtempSync(join(tmpdir(), 'gtn-report-'));
const journal = join(work, 'journal.sqlite3');

// Sittings on three days, two children, and a name that is markup and one a spreadsheet would
// take for a formula: each must come back as the text it is.
const Hostile = '<img src=x onerror="window.hacked=1">Bo';
const Formula = '=1+1';
function Play(player, date, keys) {
  try {
    execFileSync(gtn, ['--headless', `--journal=${journal}`, `--player=${player}`,
                       `--start-date=${date}`, `--keys=${keys}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    if (e.status !== 3) throw e;
  }
}
// BLIMPOLA rounds left at once, a TANGLEWICK round lost to three wrong shots or left, GRUMBLINS
// rounds that land, FIZZLETOP out of time: several games, results and levels.
const Blimpola = 'space 1 space 1 esc 3 a esc 2 c esc esc q';
const Tanglewick = 'space 2 space 1 enter enter enter enter enter enter esc esc q';
const Grumblins = 'space 3 space 1 a left wait:2000 left wait:2000 esc esc q';
const Fizzletop = 'space 4 space 4 2 a space right wait:400 esc esc q';
Play('Ann', '2026-03-02', `${Blimpola} ${Grumblins}`);
Play('Ann', '2026-03-03', `${Tanglewick} ${Fizzletop}`);
Play('Ann', '2026-03-05', `${Blimpola} ${Tanglewick} ${Grumblins}`);
Play(Hostile, '2026-03-04', `${Grumblins} ${Blimpola}`);
Play(Formula, '2026-03-04', Blimpola);

function Sql(query) {
  return JSON.parse(execFileSync('sqlite3', ['-json', journal, query]).toString() || '[]');
}

const html = join(work, 'report.html');
const csv = join(work, 'report.csv');
execFileSync(gtn, [`--journal=${journal}`, `--report=${html}`]);
execFileSync(gtn, [`--journal=${journal}`, `--report=${csv}`]);

// ---- The CSV, read back -------------------------------------------------------------------
function ParseCsv(text) {
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; }
    else field += c;
  }
  return rows;
}
const Columns = ['player', 'ended', 'game', 'play_type', 'play_name', 'range_choice', 'range_name',
                 'speed_level', 'speed_name', 'order_type', 'order_name', 'scoring', 'result',
                 'mistakes', 'seconds', 'sitting'];
const table = ParseCsv(readFileSync(csv, 'utf8'));
const rounds = Sql(`SELECT ${Columns.join(', ')} FROM rounds ORDER BY id`);
Check('the CSV has the columns', JSON.stringify(table[0]) === JSON.stringify(Columns), table[0]);
Check('the CSV has a line a round', table.length - 1 === rounds.length,
      `${table.length - 1} lines, ${rounds.length} rounds`);
let same = rounds.length > 0;
rounds.forEach((r, i) => {
  const want = Columns.map((c) => (c === 'player' && String(r[c]).startsWith('=') ? "'" : '') + String(r[c]));
  // Numbers as numbers: SQLite writes a real 0 as 0.0 in one place and 0 in the other.
  const got = (table[i + 1] || []).map((v, k) => (typeof r[Columns[k]] === 'number' ? String(Number(v)) : v));
  if (JSON.stringify(want) !== JSON.stringify(got)) {
    if (same) console.log('  first difference:', want, table[i + 1]);
    same = false;
  }
});
Check('the CSV reads back as the rounds, a formula kept as text', same);

// ---- The page -----------------------------------------------------------------------------
let executablePath = null;
try {
  executablePath = FindChromium();
} catch {}
if (!executablePath) {
  console.log('skipped the page: no chromium on PATH');
} else {
  const browser = await chromium.launch({ executablePath, args: ChromiumArgs });
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  const errors = [];
  const requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(r.url()));
  const url = pathToFileURL(html).href;
  await page.goto(url);
  await page.waitForLoadState('load');

  Check('no request leaves the file', requests.every((u) => u === url), requests.join(' '));
  Check('no console error', errors.length === 0, errors.join(' | '));
  Check('no markup from a name ran', await page.evaluate(() => !window.hacked && !document.querySelector('#report img')));

  const players = await page.$$eval('section.player', (s) => s.map((e) => e.querySelector('h2').textContent));
  const names = Sql('SELECT DISTINCT player FROM sittings ORDER BY player').map((r) => r.player);
  Check('a section a player, each name as its text', JSON.stringify(players) === JSON.stringify(names),
        `${JSON.stringify(players)} vs ${JSON.stringify(names)}`);

  // Every chart: a canvas with something drawn on it besides the background.
  const charts = await page.$$eval('figure.chart', (figures) => figures.map((f) => {
    const canvas = f.querySelector('canvas');
    if (!canvas) return { title: f.querySelector('figcaption').textContent, inked: 0 };
    const ctx = canvas.getContext('2d');
    const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let inked = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) inked++;
    return { title: f.querySelector('figcaption').textContent, inked };
  }));
  const games = Sql('SELECT player, count(DISTINCT game) AS n FROM rounds GROUP BY player');
  const wanted = games.reduce((sum, g) => sum + 2 + 2 * g.n, 0);
  Check('every chart there', charts.length === wanted, `${charts.length} charts, ${wanted} wanted`);
  const blank = charts.filter((c) => c.inked < 500);
  Check('every chart drawn', charts.length > 0 && blank.length === 0,
        blank.map((c) => c.title).join(', '));

  // The figures of each game's row: rounds, won, share won, as the journal counts them.
  const shown = await page.$$eval('section.player', (sections) => sections.map((s) => ({
    player: s.querySelector('h2').textContent,
    rows: [...s.querySelectorAll('table.summary tbody tr')].map((tr) =>
      [...tr.children].map((td) => td.textContent)),
  })));
  const counted = Sql(`SELECT player, game, count(*) AS n, sum(result = 'won') AS won,
                              avg(mistakes) AS mistakes, avg(seconds) AS seconds
                       FROM rounds GROUP BY player, game`);
  let agree = counted.length > 0;
  for (const c of counted) {
    const section = shown.find((s) => s.player === c.player);
    const row = section && section.rows.find((r) => r[0] === c.game);
    const share = `${Math.round((100 * c.won) / c.n)}%`;
    const want = [c.game, String(c.n), String(c.won), share, c.mistakes.toFixed(1), c.seconds.toFixed(1)];
    if (!row || JSON.stringify(row) !== JSON.stringify(want)) {
      console.log('  differs:', c.player, want, row);
      agree = false;
    }
  }
  Check('the figures agree with the journal', agree);
  const last = Sql(`SELECT count(*) AS n FROM rounds WHERE sitting =
                      (SELECT max(sitting) FROM rounds WHERE player = 'Ann')`)[0].n;
  const lastRows = await page.$$eval('section.player', (s) =>
    s.find((e) => e.querySelector('h2').textContent === 'Ann').querySelectorAll('table.last-sitting tbody tr').length);
  Check("the last sitting's rounds listed", lastRows === last, `${lastRows} rows, ${last} rounds`);

  if (process.env.GTN_REPORT_SHOTS) {
    await page.screenshot({ path: join(process.env.GTN_REPORT_SHOTS, 'report.png'), fullPage: true });
    copyFileSync(html, join(process.env.GTN_REPORT_SHOTS, 'report.html'));
  }
  await browser.close();
}

// ---- --forget: every row of one player gone, the others kept, its name's bytes overwritten --
{
  const before = Sql("SELECT player, count(*) AS n FROM rounds GROUP BY player ORDER BY player");
  const said = execFileSync(gtn, [`--journal=${journal}`, `--forget=${Hostile}`]).toString();
  const hostile = before.find((r) => r.player === Hostile).n;
  Check('--forget says how many rounds went', said.includes(`forgot ${hostile} rounds of`), said.trim());
  const after = Sql("SELECT player, count(*) AS n FROM rounds GROUP BY player ORDER BY player");
  Check('--forget deletes that player alone',
        JSON.stringify(after) === JSON.stringify(before.filter((r) => r.player !== Hostile)),
        JSON.stringify(after));
  Check('--forget leaves no sitting or score of the player',
        Sql("SELECT count(*) AS n FROM sittings WHERE player NOT IN ('Ann', '=1+1')")[0].n === 0 &&
        Sql("SELECT count(*) AS n FROM score_records WHERE player NOT IN ('Ann', '=1+1')")[0].n === 0);
  Check("--forget overwrites the name's bytes in the file",
        !readFileSync(journal).includes('window.hacked'));
}

rmSync(work, { recursive: true, force: true });
process.exit(Summary());
