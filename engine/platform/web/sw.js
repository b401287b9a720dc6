// The page's service worker: keeps whole builds of the game, so that a later
// visit starts with no network at all. site.py fills in the build's version
// and its files, each with its SHA-256.
//
// A new build is fetched whole into a cache of its own; a file that does not
// match the list (the server was updated meanwhile) fails the install, so a
// cache never holds parts of two builds. Then it takes over at once: the next
// visit plays it. Every file but index.html is named after its content
// (index-HASH.js, core-HASH.data, ...), so a page still open from the older
// build asks only for that build's own files, which the older cache still
// holds until a third build comes; nothing can hand it a newer part.
const VERSION = '@VERSION@';
const FILES = '@FILES@';
const CACHE = 'perch-' + VERSION;
const CONTENT_NAMED = /-[0-9a-f]{12}\.(js|wasm|data)$/;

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

// The files a build is installed with; the ones marked "later" (the 2x
// pictures, which a page shown at 1x never asks for) are kept when a page
// says it has them (the bytes come from the browser's HTTP cache then).
const WHOLE = FILES.filter((f) => f[2] !== 'later');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(WHOLE.map(([name, sha]) => fetchChecked(name, sha)));
    const cache = await caches.open(CACHE);
    await Promise.all(responses.map((r, i) => cache.put(WHOLE[i][0], r)));
    await cache.put('.built', new Response(String(Date.now())));
    await self.skipWaiting();
  })());
});

// The build before this one stays for the pages still open with it; older ones go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const older = [];
    for (const key of await caches.keys()) {
      if (!key.startsWith('perch-') || key === CACHE) continue;
      const built = await (await caches.open(key)).match('.built');
      older.push([built ? Number(await built.text()) : 0, key]);
    }
    older.sort((a, b) => b[0] - a[0]);
    for (const [, key] of older.slice(1)) await caches.delete(key);
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' && name === '') name = 'index.html';  // the bare folder
  const ours = FILES.some((f) => f[0] === name);
  if (!ours && !CONTENT_NAMED.test(name)) return;
  event.respondWith((async () => {
    const found = ours ? await (await caches.open(CACHE)).match(name) : await caches.match(name);
    return found || fetch(request);
  })());
});

self.addEventListener('message', (event) => {
  const keep = event.data && event.data.keep;
  if (typeof keep !== 'string') return;
  const scope = new URL(self.registration.scope);
  const url = new URL(keep, scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const entry = FILES.find((f) => f[0] === url.pathname.slice(scope.pathname.length) && f[2] === 'later');
  if (!entry) return;  // (another build's, or not one to keep later)
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    if (await cache.match(entry[0])) return;
    try {
      await cache.put(entry[0], await fetchChecked(entry[0], entry[1]));
    } catch (e) {}  // (kept the next time it comes)
  })());
});
