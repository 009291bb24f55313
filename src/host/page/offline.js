// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: it keeps every file of the page, so that after one visit the page
// starts with no network. The network comes first, so a page updated on the server replaces
// the kept files as soon as it is visited again; the kept copy serves when there is none.
'use strict';

const Kept = 'gtn-page';
const PageFiles = ['./', 'index.html', 'page.js', 'touch.js', 'gtn.js', 'gtn.wasm',
                   'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
                   'journal.js', 'report.js', 'uPlot.iife.min.js', 'uPlot.min.css', 'sql-wasm-inline.js'];

// The kept copy of a file, whatever the address asks of the program (index.html?args=/1V).
function KeptAs(url) {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  return u.href;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(Kept);
    await cache.addAll(PageFiles.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(Kept);
    let response;
    try {
      response = await fetch(request);
    } catch (error) {
      const kept = await cache.match(KeptAs(request.url));
      if (kept) return kept;
      throw error;
    }
    // Only whole files are kept (a range of one is not).
    if (response.status === 200)
      event.waitUntil(cache.put(KeptAs(request.url), response.clone()).catch(() => {}));
    return response;
  })());
});
