// What the page's tests share: the Chromium they drive, and the tally of their checks.
import { statSync } from 'node:fs';
import { delimiter, join } from 'node:path';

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

// Each check prints one line; Done prints the tally and gives the exit code.
export class Checks {
  passed = 0;
  failed = 0;
  Check(name, ok, detail = '') {
    if (ok) ++this.passed;
    else ++this.failed;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
    return ok;
  }
  Done() {
    console.log(`${this.passed} passed, ${this.failed} failed`);
    return this.failed === 0 ? 0 : 1;
  }
}
