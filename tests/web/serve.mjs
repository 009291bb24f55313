// SPDX-License-Identifier: GPL-3.0-or-later
// A static file server on localhost for the page (make web-serve) and its test.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves each folder of `roots` ({'/': dir, '/shots/': dir2}) on 127.0.0.1:`port`
// (0: any free port); resolves to the server once it listens.
export function Serve(roots, port = 0) {
  const server = createServer(async (request, response) => {
    // A bad escape is the request's fault; a decoded path is resolved and must stay inside
    // its folder (a '..' in any spelling, or a sibling folder whose name begins the same).
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.includes('\0')) {
      response.writeHead(400).end();
      return;
    }
    const prefix = Object.keys(roots)
      .sort((a, b) => b.length - a.length)
      .find((p) => path.startsWith(p));
    const root = prefix === undefined ? null : resolve(roots[prefix]);
    const file = root === null ? null : resolve(root, `.${sep}${path.slice(prefix.length) || 'index.html'}`);
    if (file === null || !file.startsWith(root + sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': Types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

// node serve.mjs DIR [PORT]: serves the page until stopped.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build/web';
  const port = Number(process.argv[3] || 8080);
  Serve({ '/': dir }, port).then((server) => {
    console.log(`The page: http://127.0.0.1:${server.address().port}/  (Ctrl+C stops)`);
  });
}
