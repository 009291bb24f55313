// The browser the page's tests drive: the one on PATH (or in CHROMIUM), never one of the
// automation package's own.
import { statSync } from 'node:fs';
import { delimiter, join } from 'node:path';

export function FindChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      try {
        if (statSync(join(dir, name)).isFile()) return join(dir, name);
      } catch {}
  throw new Error('no chromium on PATH');
}
