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

  // After the loading screen is on the screen (its icon loaded and painted):
  // the game's big files never share the network with it, so a slow phone
  // shows it as soon as it can. A hidden tab paints nothing: its timer.
  function afterLoadingScreen(then) {
    var done = false, icon = document.querySelector('#loading .icon');
    function go() { if (!done) { done = true; then(); } }
    function painted() { requestAnimationFrame(function () { setTimeout(go, 0); }); }
    if (!icon || icon.complete) painted();
    else ['load', 'error'].forEach(function (type) { icon.addEventListener(type, painted); });
    setTimeout(go, 1000);
  }

  // The WebAssembly and the first package are asked for with the script (each is
  // fetched once, the game's own requests take the preloaded answers), not
  // once the script has been read and run.
  function startGame() {
    if (started) return;
    started = true;
    afterLoadingScreen(function () {
      [['pocket-riddles.wasm', 'application/wasm'], ['pocket-riddles.data', '']].forEach(function (file) {
        var link = document.createElement('link');
        link.rel = 'preload';
        link.as = 'fetch';
        link.href = file[0];
        if (file[1]) link.type = file[1];
        link.crossOrigin = 'anonymous';
        document.head.appendChild(link);
      });
      var script = document.createElement('script');
      script.src = 'pocket-riddles.js';
      script.async = true;
      document.body.appendChild(script);
    });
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
