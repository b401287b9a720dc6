// The page's service worker: keeps one whole build of the game, so that a
// later visit starts with no network at all. site.py fills in the build's
// version and its files (each with its SHA-256).
//
// A new build is fetched whole into a cache of its own while the old one
// goes on serving; a file that does not match the list (the server was
// updated meanwhile) fails the install, so a cache never holds two builds.
// The new worker takes over when no page of the old build is left, or when
// a newly opened page asks it to (shell.html does that before the game
// starts, so the next visit plays the new build); then the old cache goes.
const VERSION = '@VERSION@';
const FILES = '@FILES@';
const CACHE = 'perch-' + VERSION;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file of this build: from the browser's HTTP cache when it holds the
// right bytes (the page has just fetched them), else from the server.
async function fetchChecked(name, sha) {
  for (const mode of ['default', 'reload']) {
    const response = await fetch(name, { cache: mode });
    if (!response.ok) continue;
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === sha) return response;
  }
  throw new Error(name + ' is not the file of build ' + VERSION);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(FILES.map(([name, sha]) => fetchChecked(name, sha)));
    const cache = await caches.open(CACHE);
    await Promise.all(responses.map((r, i) => cache.put(FILES[i][0], r)));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('perch-') && key !== CACHE) await caches.delete(key);
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (request.mode === 'navigate' && name === '') name = 'index.html';  // the bare folder
  if (!name || !FILES.some((f) => f[0] === name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(request);
  })());
});
