// Keeps the site's files so the game starts and plays with no network after
// one visit. The build writes in its own name and every file's SHA-256
// (cmake/web/site_worker.py), so a new release is a new worker with a cache
// of its own: it fills that cache whole, checking each file against the
// build, and takes over on the next start once no page of the old one is
// open. A page never gets an old program with new data files, or the reverse.
'use strict';

const build = '@VARDOMINE_BUILD@';
const files = @VARDOMINE_FILES@;

// Caches are named by where the site lives too: two copies of the game in
// two folders of one host keep out of each other's way.
const prefix = `vardomine ${self.registration.scope} `;
const cacheName = prefix + build;
const indexUrl = new URL('index.html', self.registration.scope).href;

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// One file as this build made it: from the HTTP cache if it holds these
// bytes, or else fresh from the host.
async function fetchChecked(name) {
  for (const cache of ['default', 'reload']) {
    const response = await fetch(name, { cache });
    if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
    const bytes = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', bytes)) === files[name]) return response;
  }
  throw new Error(`${name} is not the file of build ${build}`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(Object.keys(files).map(fetchChecked));
    const cache = await caches.open(cacheName);
    await Promise.all(Object.keys(files).map((name, i) => cache.put(new URL(name, self.registration.scope).href,
      responses[i])));
  })().catch(async (error) => {
    // Half a cache is no cache: the next visit tries again.
    await caches.delete(cacheName);
    throw error;
  }));
});

// Now the only worker of this site: the caches of earlier builds go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site's own files from this build's cache; the folder itself is its
// index.html. Anything else goes to the network as it would without a worker,
// and so does a file the cache cannot give: storage full, evicted, or a
// private window's quota must not keep the site from a player online.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const address = url.href === self.registration.scope ? indexUrl : url.href;
  if (!address.startsWith(self.registration.scope)) return;
  const name = address.slice(self.registration.scope.length);
  if (!Object.prototype.hasOwnProperty.call(files, name)) return;
  event.respondWith((async () => {
    try {
      const kept = await (await caches.open(cacheName)).match(address);
      if (kept) return kept;
    } catch (error) {
      // from the network below
    }
    return fetch(request);
  })());
});
