// One tab plays at a time, and the game's end is a page, not a frozen picture.
//
// The device folder belongs to the tab holding the Web Lock below: the
// folder is loaded only once the lock is held (web/storage.js waits for
// prSession.whenOwner). A second tab shows the "open in another tab" screen;
// its Play here button asks the playing tab to let go: that tab saves, stops
// its sound and its frame loop, never writes again and shows the same screen,
// then frees the lock; the new tab takes it and loads what was saved. A tab
// that gave the folder up reloads when it takes it back (what it holds in
// memory is older than what the other tab saved).
var prSession = (function () {
  var LOCK = 'pocket-riddles-device';
  var channel = 'BroadcastChannel' in window ? new BroadcastChannel('pocket-riddles') : null;
  var release = null;     // frees the lock this tab holds
  var started = false;    // this page loaded the folder once
  var waiting = null;     // the start this page is waiting to run

  function show(id, on) { document.getElementById(id).hidden = !on; }

  // Stops the game where it stands: nothing more is drawn, heard or written.
  function stopGame(done) {
    if (typeof Module !== 'undefined' && Module.pauseMainLoop) Module.pauseMainLoop();
    prSound.stop();
    if (typeof PrStorage !== 'undefined' && started) PrStorage.finish(done); else done();
  }

  function hold(start) {
    return new Promise(function (resolve) {
      release = resolve;
      show('elsewhere', false);
      if (started) { location.reload(); return; }
      started = true;
      start();
    });
  }

  function giveUp() {
    if (!release) return;
    var free = release;
    release = null;
    stopGame(function () {
      show('ended', false);
      show('elsewhere', true);
      free();
    });
  }

  function takeOver() {
    if (channel) channel.postMessage('take-over');
    navigator.locks.request(LOCK, function () { return hold(waiting); });
  }

  if (channel) channel.onmessage = function (event) { if (event.data === 'take-over') giveUp(); };
  document.getElementById('play-here').addEventListener('click', takeOver);

  // Runs start() once this tab owns the device folder.
  function whenOwner(start) {
    waiting = start;
    if (!navigator.locks) { started = true; start(); return; }  // an old browser: no second tab check
    navigator.locks.request(LOCK, { ifAvailable: true }, function (lock) {
      if (lock) return hold(start);
      show('elsewhere', true);
      return null;
    });
  }

  return { whenOwner: whenOwner, stopGame: stopGame };
})();

// The game asked to end (the menu's Leave, Yes; web_backend.cpp has saved the
// store): everything is saved, the sound stops, and a calm end page offers to
// play again (a fresh start of the page).
window.prGameEnded = function () {
  prSession.stopGame(function () {});
  document.getElementById('ended').hidden = false;
};
document.getElementById('play-again').addEventListener('click', function () { location.reload(); });
