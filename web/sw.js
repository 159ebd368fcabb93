// The playground's service worker: keeps the page, its scripts, the module
// and the example list in a cache as they are fetched, so a hosted copy
// opened once works without a network. Network first: online, every file
// comes fresh from the server (and refreshes the cache); offline, from the
// cache, an address's query (?embed, ?name=) ignored.
'use strict';
const cacheName = 'ybasic-playground-1';
const files = ['./', 'index.html', 'playground.js', 'colour.js', 'help.js', 'worker.js', 'style.css', 'ybasic.js',
               'ybasic.wasm', 'ybasic.tmLanguage.json', 'help.json', 'examples/index.json'];

self.addEventListener('install', (event) => {
  // A file missing from the folder leaves the rest cached.
  event.waitUntil(caches.open(cacheName).then((cache) =>
    Promise.all(files.map((file) => cache.add(file).catch(() => {})))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(cacheName).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((cached) => cached || Response.error())));
});
