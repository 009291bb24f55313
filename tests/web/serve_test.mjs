// SPDX-License-Identifier: GPL-3.0-or-later
// The page's server (make web-serve) refuses a bad escape and anything outside the page's folder.
// node serve_test.mjs
import { request } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Check, Summary } from './harness.mjs';
import { Serve } from './serve.mjs';

// A page's folder, a sibling whose name begins the same (as build/web and build/web-cmake), and
// a secret beside them.
const top = mkdtempSync(join(tmpdir(), 'gtn-serve-'));
mkdirSync(join(top, 'web'));
mkdirSync(join(top, 'web-cmake'));
writeFileSync(join(top, 'web', 'index.html'), 'the page');
writeFileSync(join(top, 'web', 'a b.txt'), 'spaced');
writeFileSync(join(top, 'web-cmake', 'CMakeCache.txt'), 'secret');
writeFileSync(join(top, 'secret.txt'), 'secret');

// The request exactly as written: no client tidies the path first.
function Get(port, path) {
  return new Promise((done, fail) => {
    const r = request({ host: '127.0.0.1', port, path, method: 'GET' }, (response) => {
      let body = '';
      response.on('data', (b) => { body += b; });
      response.on('end', () => done({ status: response.statusCode, body }));
    });
    r.on('error', fail);
    r.end();
  });
}

const server = await Serve({ '/': join(top, 'web') });
const { port } = server.address();
try {
  const cases = [
    ['/', 200, 'the page'],
    ['/index.html', 200, 'the page'],
    ['/a%20b.txt', 200, 'spaced'],
    ['/%zz', 400],
    ['/%E0%A4%A', 400],
    ['/index.html%00.png', 400],
    ['/..%2fweb-cmake/CMakeCache.txt', 404],
    ['/%2e%2e%2fweb-cmake%2fCMakeCache.txt', 404],
    ['/..%2f..%2fsecret.txt', 404],
    ['/..%5csecret.txt', 404],
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/..', 200, 'the page'],  // the address's own '..' stops at the top
  ];
  for (const [path, status, body] of cases) {
    const got = await Get(port, path);
    Check(`${path} gives ${status}`, got.status === status && (body === undefined || got.body === body),
          `${got.status} '${got.body.slice(0, 20)}'`);
  }
  // The server is still there after all of it.
  Check('the server answers after the bad requests', (await Get(port, '/')).status === 200);
} finally {
  server.close();
  rmSync(top, { recursive: true, force: true });
}
process.exit(Summary());
