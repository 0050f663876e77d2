// The page around the game: where its output goes and the calls tests use.
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (line) { console.log(line); },
  printErr: function (line) { console.warn(line); },
  onRuntimeInitialized: function () { window.prReady = true; },
};
// One headless-driver line on the running game; returns its answer line.
window.prDriver = function (line) { return Module.ccall('pr_driver', 'string', ['string'], [line]); };
// Time of the first frame the game drew (tests and the start-up figure read it).
(function watchFirstFrame() {
  requestAnimationFrame(function () {
    if (window.prReady) window.prFirstFrame = performance.now(); else watchFirstFrame();
  });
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

if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(function () {});
