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
