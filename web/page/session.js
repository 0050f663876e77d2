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

  // `taken`: the lock is already gone, so nothing pending may be written.
  function giveUp(taken) {
    if (!release) return;
    var free = release;
    release = null;
    if (taken && typeof PrStorage !== 'undefined') PrStorage.stopWriting();
    stopGame(function () {
      show('ended', false);
      show('elsewhere', true);
      free();
    });
  }

  // A tab the browser froze in the background cannot answer the request: the
  // lock is taken from it after a while (when it wakes, it finds the lock
  // gone and stops without writing).
  var STEAL_AFTER_MS = 3000;

  var taking = false;

  function takeOver() {
    if (taking) return;
    taking = true;
    if (channel) channel.postMessage('take-over');
    var asking = new AbortController();
    request({ signal: asking.signal });
    setTimeout(function () {
      if (release) return;
      asking.abort();
      request({ steal: true });
    }, STEAL_AFTER_MS);
  }

  // Holds the lock once granted; a lock taken away ends this tab's game.
  function request(options) {
    navigator.locks.request(LOCK, options, function (lock) {
      if (lock) return hold(waiting);
      show('elsewhere', true);
      return null;
    }).catch(function () { giveUp(true); });
  }

  if (channel) channel.onmessage = function (event) { if (event.data === 'take-over') giveUp(false); };
  document.getElementById('play-here').addEventListener('click', takeOver);

  // Runs start() once this tab owns the device folder.
  function whenOwner(start) {
    waiting = start;
    if (!navigator.locks) { started = true; start(); return; }  // an old browser: no second tab check
    request({ ifAvailable: true });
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
