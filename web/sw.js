// Keeps one build of the game for offline play. The list of files and their
// SHA-256 digests is written in by the build (seal.cjs); the cache is named
// by them, so a new build installs beside the old one, whole, and the old
// one is dropped only when no page of it is open any more.
'use strict';
const FILES = /* FILES */[];
const VERSION = '/* VERSION */';
const CACHE = 'vel-' + VERSION;

const hex = buffer => Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');

// A file of this build: taken from the browser's HTTP cache where the page
// has just loaded it (so a first visit does not download everything twice),
// from the network otherwise; either way only with this build's digest.
async function fetchChecked(name, digest) {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(name, {cache: mode});
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const bytes = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', bytes)) === digest) {
      const headers = {'Content-Type': response.headers.get('Content-Type') || 'application/octet-stream'};
      return new Response(bytes, {headers});
    }
  }
  throw new Error(`${name} on the server is not of this build`);
}

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const responses = await Promise.all(FILES.map(([name, digest]) => fetchChecked(name, digest)));
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(([name], i) => cache.put(name, responses[i])));
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('vel-') && name !== CACHE) await caches.delete(name);
    }
  })());
});

const scope = new URL(self.registration.scope);
const known = new Set(FILES.map(([name]) => name));

self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page itself, by any of its addresses, but not a replay run.
  if (event.request.mode === 'navigate') {
    if (url.searchParams.has('replay') || (name !== '' && name !== 'index.html')) return;
    name = 'index.html';
  }
  if (!known.has(name)) return;
  event.respondWith((async () => {
    const cached = await caches.match(name, {cacheName: CACHE});
    return cached || fetch(event.request);
  })());
});
