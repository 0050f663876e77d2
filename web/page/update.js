// New builds reach players at the next start, and one page never runs files of
// two builds.
//
// The service worker (sw.js) serves each build from a cache of its own. At
// every start the page asks for a new worker (registration.update()); a new
// one installs its whole build in the background and waits. At the next start
// (before any file of the game is loaded) a waiting worker is told to take
// over, and the page starts again on the new build. It takes over only
// while this page is the site's one open page (sw.js checks), so another tab
// never gets files of a build it did not start with.
(function () {
  var SWITCH_WAIT_MS = 3000;
  var started = false, switching = false;

  function startGame() {
    if (started) return;
    started = true;
    var script = document.createElement('script');
    script.src = 'pocket-riddles.js';
    script.async = true;
    document.body.appendChild(script);
  }

  // True when a waiting build was asked to take over (the page then reloads).
  function switchToWaiting(registration) {
    if (!registration || !registration.waiting || !navigator.serviceWorker.controller) return false;
    registration.waiting.postMessage('take-over');
    switching = true;
    return true;
  }

  if (!('serviceWorker' in navigator)) return startGame();
  // The first visit's worker also takes control (no reload then: the page
  // already runs that build).
  navigator.serviceWorker.addEventListener('controllerchange', function () {
    if (!switching) return;
    switching = false;
    location.reload();
  });
  // The worker refused (another page is open): go on with the running build.
  navigator.serviceWorker.addEventListener('message', function (event) {
    if (event.data !== 'stay') return;
    switching = false;
    startGame();
  });
  navigator.serviceWorker.startMessages();

  navigator.serviceWorker.register('sw.js').then(function (registration) {
    var asked = switchToWaiting(registration);
    registration.update().catch(function () {});  // installs in the background, then waits
    if (!asked) return startGame();
    // A switch that does not happen soon (the new worker is slow to take over)
    // never keeps the game from starting on the build at hand; should it still
    // happen, the page starts again then rather than mix two builds.
    setTimeout(function () { if (switching) startGame(); }, SWITCH_WAIT_MS);
  }, function () { startGame(); });
})();
