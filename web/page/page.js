// The page around the game: where its output goes and the calls tests use.
//
// window.prBoot, when set before this file runs, starts the program another
// way: `arguments` are its command-line words (the desktop program's options,
// docs/web.md), `files` maps paths to base64 contents written into its file
// system before it starts (a test's fixture scenes and settings).
var prBoot = window.prBoot || {};
var Module = {
  canvas: document.getElementById('canvas'),
  arguments: prBoot.arguments || [],
  preRun: [function () {
    Object.keys(prBoot.files || {}).forEach(function (path) {
      var text = atob(prBoot.files[path]), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      Module.FS.mkdirTree(path.substring(0, path.lastIndexOf('/')) || '/');
      Module.FS.writeFile(path, bytes);
    });
  }],
  print: function (line) { console.log(line); },
  printErr: function (line) { console.warn(line); },
};
// One headless-driver line on the running game; returns its answer line.
window.prDriver = function (line) { return Module.ccall('pr_driver', 'string', ['string'], [line]); };
// The game drew its first frame (or, with no canvas, booted): its time is
// kept for tests and the start-up figure, and the loading screen goes.
window.prStarted = function () {
  if (window.prFirstFrame !== undefined) return;
  window.prFirstFrame = performance.now();
  document.getElementById('loading').hidden = true;
  prSound.started();
};

// Browsers start sound only inside a player's gesture, and a touch's start is
// not one (its end is): the sound device is opened at the first tap, click or
// key, and the audio resumed at every one until it runs. Until then the game's
// sounds are recorded, and those still playing start on the device then (the
// music: late, not lost). Capturing listeners on the window: the game's own handlers on the
// canvas stop the events that would follow. The sound is paused while the
// page is hidden (a background tab) or held upright, and stopped for good
// when the game ends or another tab takes it over.
var prSound = (function () {
  var stopped = false;
  // Held upright, the turn picture covers the game (screens.css): silent too.
  var upright = matchMedia('(orientation: portrait)');
  function context() { return Module.SDL2 && Module.SDL2.audioContext; }
  function resume() {
    var ctx = context();
    if (!stopped && !document.hidden && !upright.matches && ctx && ctx.state === 'suspended')
      ctx.resume();
  }
  // The game opens its sound device (its audio context) only when a gesture
  // lets it play: opening it costs the page tens of milliseconds it need not
  // spend on a first frame that nobody hears yet.
  function open() {
    if (!stopped && !document.hidden && !upright.matches && !context() && window.prReady)
      Module.ccall('pr_open_sound', null, [], []);
  }
  function gesture() {
    open();
    resume();
  }
  function pause() {
    var ctx = context();
    if (ctx && ctx.state === 'running') ctx.suspend();
  }
  function follow() { if (document.hidden || upright.matches) pause(); else resume(); }
  ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    addEventListener(type, gesture, true);
  });
  document.addEventListener('visibilitychange', follow);
  upright.addEventListener('change', follow);
  return {
    stop: function () { stopped = true; pause(); },
    // A player who tapped while the game was loading has already given the gesture.
    started: function () { if (navigator.userActivation && navigator.userActivation.hasBeenActive) open(); },
  };
})();

// One short notice a parent reads, shown once per run for each text (storage
// refused: web/storage.js), closed by its button or after a while.
window.prNotice = (function () {
  var shown = {}, box = document.getElementById('notice');
  box.querySelector('.close').addEventListener('click', function () { box.hidden = true; });
  return function (text) {
    if (shown[text]) return;
    shown[text] = true;
    box.querySelector('.text').textContent = text;
    box.hidden = false;
    setTimeout(function () { box.hidden = true; }, 15000);
  };
})();

// Full screen on request (browsers allow it only from a tap or click).
document.getElementById('full').addEventListener('click', function () {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(function () {});
});

// The browser's back gesture is the phone's back key: one history entry is
// kept in front of the page, and going back over it presses the key.
history.pushState({ game: true }, '');
addEventListener('popstate', function () {
  history.pushState({ game: true }, '');
  if (window.prReady) Module.ccall('pr_back_key', null, [], []);
});

// A picture of the camera roll as a PNG download: prDownload('/device/DCIM/x.png').
window.prDownload = function (path) {
  var blob = new Blob([Module.FS.readFile(path)], { type: 'image/png' });
  var a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = path.split('/').pop();
  a.click();
  setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
};
