// Offline after the first visit: every file of the site is cached at install
// and served from the cache first; a new build (new CACHE name, written by
// tools/web/build.sh) replaces the old cache when it activates.
const CACHE = 'pocket-riddles-BUILD_ID';
const FILES = ['./', 'index.html', 'page.js', 'pocket-riddles.js', 'pocket-riddles.wasm',
               'pocket-riddles.data', 'manifest.webmanifest', 'app_icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Only the site's own files: other addresses (a promotion server) go to the
// network as they would without a worker, under the page's own limits.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  if (new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(caches.match(event.request, {ignoreSearch: true})
    .then((hit) => hit || fetch(event.request)));
});
