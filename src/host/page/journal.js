// SPDX-License-Identifier: GPL-3.0-or-later
// The page's progress journal: the native journal's schema in SQLite compiled to WebAssembly
// (sql.js), kept in the browser's IndexedDB for this page's origin, and its report behind the
// Progress link, which shows only while the menus are on the screen, never during a round.
'use strict';

// The schema, as the native journal has it (src/host/journal/schema_v1.sql).
const JournalMigrations = [`@GTN_SCHEMA_V1@`];
const JournalStore = 'journal';
const JournalKey = 'journal.sqlite3';
const RoundColumns = ['player', 'ended', 'game', 'play_type', 'play_name', 'range_choice',
                      'range_name', 'speed_level', 'speed_name', 'order_type', 'order_name',
                      'scoring', 'result', 'mistakes', 'seconds', 'sitting'];
const ScoreColumns = ['player', 'shown', 'game', 'play_type', 'play_name', 'range_choice',
                      'range_name', 'speed_level', 'speed_name', 'order_type', 'order_name',
                      'scoring', 'rounds_won', 'rounds_played', 'sitting'];
const SittingColumns = ['id', 'player', 'started', 'ended', 'display', 'palette', 'options'];
const GameColumns = ['game', 'play_type', 'play_name', 'range_choice', 'range_name',
                     'speed_level', 'speed_name', 'order_type', 'order_name', 'scoring'];

// Local date and time as the journal keeps it: "YYYY-MM-DD HH:MM:SS".
function LocalTimeText(date = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
         `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// A CSV field, as gtn --report=FILE.csv writes it: a text a spreadsheet would take for a formula
// gets a leading ', and a field with a comma, quote or line end is quoted.
function CsvField(value) {
  let field = value === null || value === undefined ? '' : String(value);
  if (typeof value === 'string' && /^[=+\-@\t\r]/.test(field)) field = `'${field}`;
  return /[",\r\n]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field;
}

const GtnJournal = {
  SQL: null,
  sittingId: 0,
  waiting: [],          // rows not yet in the stored journal
  faulted: false,       // a fault was told; quiet until a write succeeds again
  off: false,           // a journal from a newer version: never touched
  busy: Promise.resolve(),
  reportOpen: false,
  state: { ready: false, saved: 0 },  // for the page's test
  sitting: null,

  fault(what) {
    if (!this.faulted) console.warn(`gtn: journal: ${what}; play goes on`);
    this.faulted = true;
  },

  idb() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open('glimp-torva-nesk', 1);
      open.onupgradeneeded = () => open.result.createObjectStore(JournalStore);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  },

  async stored(idb, key) {
    return new Promise((resolve, reject) => {
      const get = idb.transaction(JournalStore).objectStore(JournalStore).get(key);
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error);
    });
  },

  async store(idb, key, bytes) {
    return new Promise((resolve, reject) => {
      const t = idb.transaction(JournalStore, 'readwrite');
      t.objectStore(JournalStore).put(bytes, key);
      t.oncomplete = () => resolve();
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error);
    });
  },

  // The stored journal, opened and brought up to date; a damaged one is kept under another
  // key, never overwritten, and a new one begun. Null for a journal of a newer version.
  async open(idb) {
    const bytes = await this.stored(idb, JournalKey);
    let db = null;
    if (bytes) {
      try {
        db = new this.SQL.Database(bytes);
        const check = db.exec('PRAGMA quick_check')[0].values[0][0];
        if (check !== 'ok') throw new Error(check);
      } catch (e) {
        if (db) db.close();
        db = null;
        let n = 1;
        while (await this.stored(idb, `${JournalKey}.corrupt-${n}`)) ++n;
        await this.store(idb, `${JournalKey}.corrupt-${n}`, bytes);
        console.warn(`gtn: journal was damaged: kept as ${JournalKey}.corrupt-${n}, a new journal begun`);
      }
    }
    if (!db) db = new this.SQL.Database();
    const version = db.exec('PRAGMA user_version')[0].values[0][0];
    if (version > JournalMigrations.length) {
      db.close();
      this.off = true;
      this.fault('made by a newer version of the program, left as it is');
      return null;
    }
    for (let v = version; v < JournalMigrations.length; ++v) {
      db.exec('BEGIN');
      db.exec(JournalMigrations[v]);
      db.exec(`PRAGMA user_version=${v + 1}`);
      db.exec('COMMIT');
    }
    db.exec('PRAGMA foreign_keys=ON');
    return db;
  },

  // Runs `work` on the stored journal and stores it again, one tab at a time; the stored copy
  // is the truth, so two tabs add to it and lose nothing of each other's.
  async transact(work, save = true) {
    const run = async () => {
      const idb = await this.idb();
      try {
        const db = await this.open(idb);
        if (!db) return undefined;
        try {
          const result = work(db);
          if (save) await this.store(idb, JournalKey, db.export());
          return result;
        } finally {
          db.close();
        }
      } finally {
        idb.close();
      }
    };
    const locked = navigator.locks ? () => navigator.locks.request('gtn-journal', run) : run;
    const next = this.busy.then(locked, locked);
    this.busy = next.catch(() => {});
    return next;
  },

  // The rows waiting, and the sitting's row, in one transaction.
  async flush() {
    if (this.off || !this.SQL) return;
    const rows = this.waiting.slice();
    // A visit without a round leaves no sitting behind.
    if (rows.length === 0) return;
    const when = LocalTimeText();
    try {
      await this.transact((db) => {
        db.exec('BEGIN');
        try {
          if (this.sittingId === 0) {
            const s = this.sitting;
            db.run('INSERT INTO sittings (player, started, ended, display, palette, options) ' +
                   'VALUES (?, ?, ?, ?, ?, ?)',
                   [s.player, s.started, s.started, s.display, s.palette, s.options]);
            this.sittingId = db.exec('SELECT last_insert_rowid()')[0].values[0][0];
          }
          for (const row of rows) {
            const f = row.fields;
            const tail = row.table === 'rounds' ? ['result', 'mistakes', 'seconds']
                                                : ['rounds_won', 'rounds_played'];
            const columns = ['sitting', 'player', row.table === 'rounds' ? 'ended' : 'shown']
              .concat(GameColumns, tail);
            const values = [this.sittingId, this.sitting.player, row.when]
              .concat(GameColumns.map((c) => f[c]), tail.map((c) => f[c]));
            db.run(`INSERT INTO ${row.table} (${columns.join(', ')}) VALUES ` +
                   `(${columns.map(() => '?').join(', ')})`, values);
          }
          db.run('UPDATE sittings SET ended = ? WHERE id = ?', [when, this.sittingId]);
          db.exec('COMMIT');
        } catch (e) {
          db.exec('ROLLBACK');
          throw e;
        }
      });
      this.waiting.splice(0, rows.length);
      this.faulted = false;
      ++this.state.saved;
    } catch (e) {
      this.fault(`cannot write it (${e && e.message ? e.message : e})`);
    }
  },

  // A round's row or a score record's row from the program.
  row(table, fields) {
    if (table !== 'rounds' && table !== 'score_records') return;
    this.waiting.push({ table, fields, when: LocalTimeText() });
    this.flush();
  },

  // The journal's tables as the report takes them.
  async data() {
    const table = (db, sql, columns) => {
      const result = db.exec(sql)[0];
      return { columns, rows: result ? result.values : [] };
    };
    return this.transact((db) => ({
      journal: 'this browser',
      made: LocalTimeText(),
      rounds: table(db, `SELECT ${RoundColumns.join(', ')} FROM rounds ORDER BY id`, RoundColumns),
      scores: table(db, `SELECT ${ScoreColumns.join(', ')} FROM score_records ORDER BY id`,
                    ScoreColumns),
      sittings: table(db, `SELECT ${SittingColumns.join(', ')} FROM sittings ORDER BY id`,
                      SittingColumns),
    }), false);
  },

  download(name, bytes, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  },

  async downloadCsv() {
    const data = await this.data();
    if (!data) return;
    const lines = [RoundColumns.join(',')].concat(
      data.rounds.rows.map((row) => row.map(CsvField).join(',')));
    this.download('glimp-torva-nesk-journal.csv', lines.join('\r\n') + '\r\n', 'text/csv');
  },

  async downloadJournal() {
    const bytes = await this.transact((db) => db.export(), false);
    if (bytes) this.download(JournalKey, bytes, 'application/vnd.sqlite3');
  },

  async forget(name) {
    if (!confirm(`Delete every round of ${name} from this browser's journal?`)) return;
    await this.transact((db) => {
      db.exec('BEGIN');
      for (const t of ['rounds', 'score_records', 'sittings'])
        db.run(`DELETE FROM ${t} WHERE player = ?`, [name]);
      db.exec('COMMIT');
    });
    if (name === this.sitting.player) this.sittingId = 0;
    await this.showReport();
  },

  async showReport() {
    const box = document.getElementById('progress');
    const report = document.getElementById('progress-report');
    box.hidden = false;
    this.reportOpen = true;
    report.textContent = '';
    const data = await this.data();
    if (!data) {
      report.textContent = 'The journal cannot be read in this browser.';
      return;
    }
    GtnReport.render(report, data);
    for (const section of report.querySelectorAll('section.player')) {
      const button = document.createElement('button');
      button.className = 'forget';
      button.textContent = `Forget ${section.dataset.player}`;
      button.addEventListener('click', () => this.forget(section.dataset.player));
      section.querySelector('h2').after(button);
    }
    this.state.shown = (this.state.shown || 0) + 1;
  },

  closeReport() {
    document.getElementById('progress').hidden = true;
    this.reportOpen = false;
    document.getElementById('screen').focus();
  },

  // The link shows while the menus are on the screen (text mode), never during a round.
  screenShown(text) {
    const link = document.getElementById('progress-link');
    if (link) link.hidden = !text || !this.state.ready;
  },

  async start(search) {
    const query = new URLSearchParams(search);
    const display = query.get('display') || 'vga';
    const args = query.get('args') || '';
    this.sitting = {
      player: query.get('player') || 'player',
      started: LocalTimeText(),
      display,
      palette: display === 'hercules' || display === 'mda' ? '' : args.startsWith('/1') ? '1' : '0',
      options: search,
    };
    document.getElementById('progress-link').addEventListener('click', (e) => {
      e.preventDefault();
      this.showReport();
    });
    document.getElementById('progress-close').addEventListener('click', () => this.closeReport());
    document.getElementById('progress-csv').addEventListener('click', () => this.downloadCsv());
    document.getElementById('progress-file').addEventListener('click', () => this.downloadJournal());
    try {
      if (typeof initSqlJs !== 'function' || !window.indexedDB) throw new Error('no SQLite or IndexedDB');
      this.SQL = await initSqlJs();
      // Opened once at the start: a damaged journal is found now, not in a round.
      await this.transact(() => {}, false);
      await this.flush();
      this.state.ready = !this.off;
      this.screenShown(GtnPage.state.text);
      GtnPage.layout();
    } catch (e) {
      this.fault(`cannot be kept in this browser (${e && e.message ? e.message : e})`);
    }
  },
};
