// Offline after the first visit: every file the first frame needs is cached
// at install, each level's pack (levels.js fetches them all after the start)
// as it passes through, and all are served from this build's own cache first. A new build (new CACHE name,
// written by tools/web/build.sh) installs in the background and waits; it
// takes over when the page asks at a start or a safe moment (update.js) and
// the page is the site's only one, and only then drops the old cache, so no
// page ever gets files of two builds.
const CACHE = 'pocket-riddles-BUILD_ID';
const FILES = ['./', 'index.html', 'page.js', 'session.js', 'update.js', 'levels.js', 'screens.css',
               'levels/index.json',
               'pocket-riddles.js', 'pocket-riddles.wasm', 'pocket-riddles.data',
               'manifest.webmanifest', 'app_icon.png', 'icon_maskable.png', 'apple-touch-icon.png'];

// The whole build from the network, past the browser's HTTP cache.
function cacheBuild() {
  return caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))));
}

function dropOtherBuilds() {
  return caches.keys().then((keys) =>
    Promise.all(keys.filter((key) => key !== CACHE).map((key) => caches.delete(key))));
}

// Takes over only while at most one page of the site is open (the asking one).
function takeOverIfAlone(asking) {
  return self.clients.matchAll({type: 'window'}).then((pages) => {
    if (pages.length <= 1) return self.skipWaiting();
    asking.postMessage('stay');
    return undefined;
  });
}

// This build's file for a request of the site, else the network; a level's
// pack from the network is kept.
function answer(request) {
  return caches.open(CACHE).then((cache) =>
    cache.match(request, {ignoreSearch: true}).then((hit) => hit || fetch(request).then((response) => {
      if (response.ok && new URL(request.url).pathname.endsWith('.pack'))
        return cache.put(request, response.clone()).then(() => response, () => response);
      return response;
    })));
}

self.addEventListener('install', (event) => {
  event.waitUntil(cacheBuild());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(dropOtherBuilds().then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') event.waitUntil(takeOverIfAlone(event.source));
});

// Only the site's own files: other addresses (a promotion server) go to the
// network as they would without a worker, under the page's own limits.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  if (new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(answer(event.request));
});
