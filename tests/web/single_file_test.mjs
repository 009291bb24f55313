// SPDX-License-Identifier: GPL-3.0-or-later
// The release's single-file page, opened from file:// as from a share or a USB stick: it loads
// nothing beside itself, shows the title screen, goes on to the program menu with Space, and
// logs no error. Usage: node single_file_test.mjs PAGE.html
import { resolve } from 'node:path';
import { Check, FindChromium, Summary } from './harness.mjs';

const file = resolve(process.argv[2] || '');
const { chromium } = await import('playwright-core');

const browser = await chromium.launch({
  executablePath: FindChromium(),
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
const errors = [];
const others = [];
page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
page.on('pageerror', (e) => errors.push(String(e)));
page.on('request', (r) => r.url() !== `file://${file}` && !r.url().startsWith('data:') && others.push(r.url()));

// How many of the canvas's pixels have each of these colours.
async function Count(colours) {
  return page.evaluate((colours) => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const n = colours.map(() => 0);
    for (let i = 0; i < d.length; i += 4) {
      const rgb = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      colours.forEach((want, k) => { if (rgb === want) ++n[k]; });
    }
    return n;
  }, colours);
}
const Blue = 0x0000aa;
const Yellow = 0xffff55;

await page.goto(`file://${file}`);
await page.waitForFunction(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(c.width >> 1, 2, 1, 1).data;
  return d[2] === 0xaa && d[0] === 0;
}, null, { timeout: 30000 }).catch(() => {});
const [title_blue] = await Count([Blue]);
Check('the title screen shows, on its blue ground', title_blue > 1000, `${title_blue} blue pixels`);
await page.keyboard.press('Space');
await page.waitForTimeout(1500);
const [menu_blue, menu_yellow] = await Count([Blue, Yellow]);
Check('Space goes on to the program menu, yellow text on black', menu_blue === 0 && menu_yellow > 100,
      `${menu_blue} blue, ${menu_yellow} yellow pixels`);
Check('nothing is loaded beside the file', others.length === 0, others.join(' '));
Check('no errors', errors.length === 0, errors.join(' | '));
await browser.close();
process.exit(Summary());
