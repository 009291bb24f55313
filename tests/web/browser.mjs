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

let passed = 0;
let failed = 0;
// Each check prints one line.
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
