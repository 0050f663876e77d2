// Each level's own pictures, voice lines and replay come after the start, in a
// pack of their own (tools/web/split_assets.py writes them and
// levels/index.json), so the first frame waits only for the first scenes.
// They are fetched in level order, two at a time, once the game shows its first
// frame and the service worker serves the page (it caches every pack that
// passes through it: after one whole visit the game plays offline). A level
// the game asks for that is not here yet (prLevels.want, from the game's
// Engine::request_asset, asked again each frame while it waits) is fetched at
// once, before the rest, and the page shows a short wait without words until
// it is here. A pack is written into the game's files with the level's own
// file last, and only once the packs it shares files with are in: the game
// starts a level when its file is there. After a failed fetch the background
// rests a while and tries again; a wanted level is tried again every few seconds.
var prLevels = (function () {
  var AT_ONCE = 2, RETRY_MS = 3000, SHOW_WAIT_AFTER_MS = 200, WANT_LAPSES_MS = 1000;
  var CONTROL_WAIT_MS = 30000;  // a worker that never takes the page: fetch without it
  var index = null;      // level file -> { pack, needs: [level files] }
  var order = [];
  var state = {};        // level file -> 'fetching' | 'fetched' (its shared files in) | 'here'
  var held = {};         // level file -> its bytes, written once its needs are in
  var cached = {};       // level file -> its pack passed through the service worker
  var failedAt = {};
  var recaching = {};    // level file -> fetched again through the worker, only to cache it
  var inFlight = 0, begun = false, wanted = null, wantedSince = 0, wantedAt = 0;
  var pausedUntil = 0;   // after a failed fetch the background waits a while (the network may be gone)
  var failing = false;   // said once until a fetch succeeds again
  var waitBox = document.getElementById('wait');

  function now() { return performance.now(); }
  function isIn(file) { return state[file] === 'fetched' || state[file] === 'here'; }
  function controlled() {
    return !('serviceWorker' in navigator) || !!navigator.serviceWorker.controller;
  }

  function write(path, bytes) {
    var FS = Module.FS, full = '/assets/' + path;
    if (FS.analyzePath(full).exists) return;
    FS.mkdirTree(full.substring(0, full.lastIndexOf('/')));
    FS.writeFile(full, bytes);
  }

  // [[path, bytes], ...] of a pack: a 4-byte length, its JSON list of
  // [path, size], then the files' bytes in that order.
  function unpack(buffer) {
    var head = new DataView(buffer).getUint32(0, true), at = 4 + head;
    var entries = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, head)));
    var files = entries.map(function (e) {
      var bytes = new Uint8Array(buffer, at, e[1]);
      at += e[1];
      return [e[0], bytes];
    });
    if (at !== buffer.byteLength) throw new Error('the pack is cut short');
    return files;
  }

  function settle() {
    Object.keys(held).forEach(function (file) {
      if (!index[file].needs.every(isIn)) return;
      write(file, held[file]);
      delete held[file];
      state[file] = 'here';
    });
    follow();
  }

  function fetchPack(file) {
    var again = state[file] === 'here' && !cached[file] && controlled();  // only to cache it
    if ((state[file] && !again) || recaching[file] || now() - (failedAt[file] || -1e9) < RETRY_MS)
      return false;
    var through = controlled() && 'serviceWorker' in navigator;
    if (again) recaching[file] = true; else state[file] = 'fetching';
    ++inFlight;
    fetch(index[file].pack).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (buffer) {
      cached[file] = through;
      failing = false;
      if (again) return;
      unpack(buffer).forEach(function (entry) {
        if (entry[0] === file) held[file] = entry[1]; else write(entry[0], entry[1]);
      });
      state[file] = 'fetched';
    }).catch(function (error) {
      if (!again) delete state[file];
      failedAt[file] = now();
      pausedUntil = now() + RETRY_MS;
      if (!failing) console.warn('levels: ' + index[file].pack + ' not fetched (' + error.message + '); tried again later');
      failing = true;
    }).then(function () {
      delete recaching[file];
      --inFlight;
      settle();
      pump();
    });
    return true;
  }

  function fetchWithNeeds(file) {
    index[file].needs.concat([file]).forEach(fetchPack);
  }

  // The next packs in level order, AT_ONCE at a time; the wanted one first.
  function pump() {
    if (!index) return;
    if (wanted && index[wanted] && state[wanted] !== 'here') fetchWithNeeds(wanted);
    if (!begun) return;
    if (now() < pausedUntil) {
      if (inFlight === 0) setTimeout(pump, pausedUntil - now());
      return;
    }
    for (var i = 0; i < order.length && inFlight < AT_ONCE; ++i) fetchPack(order[i]);
    var left = order.some(function (f) { return state[f] !== 'here' || (!cached[f] && controlled()); });
    if (left && inFlight === 0) setTimeout(pump, RETRY_MS);
  }

  // The short wait over the game while a level it asked for is on its way.
  var following = false;  // a look at the wait is due
  function follow() {
    var waiting = wanted && state[wanted] !== 'here' && now() - wantedAt < WANT_LAPSES_MS;
    if (!waiting) wanted = null;
    waitBox.hidden = !(waiting && now() - wantedSince >= SHOW_WAIT_AFTER_MS);
    if (!waiting || following) return;
    following = true;
    setTimeout(function () { following = false; follow(); }, 100);
  }

  function want(file) {
    if (wanted !== file) { wanted = file; wantedSince = now(); }
    wantedAt = now();
    if (index && !index[file]) return;  // not a level of the packs: the game logs what is missing
    if (index && state[file] !== 'here') fetchWithNeeds(file);
    follow();
  }

  function begin() {
    if (begun) return;
    begun = true;
    pump();
  }

  fetch('levels/index.json').then(function (response) { return response.json(); }).then(function (json) {
    index = json.levels;
    order = Object.keys(index);
    pump();
  }).catch(function (error) {
    console.warn('levels: the index of the level packs was not fetched (' + error.message + ')');
  });

  // After the game's first frame, and once the worker serves the page (so it caches what comes).
  (function whenStarted() {
    if (window.prFirstFrame === undefined) { setTimeout(whenStarted, 200); return; }
    if (controlled()) { begin(); return; }
    navigator.serviceWorker.addEventListener('controllerchange', begin);
    setTimeout(begin, CONTROL_WAIT_MS);
  })();

  return {
    want: want,
    // Every level is here and went through the worker (or there is none): the visit is whole.
    complete: function () {
      return !!index && order.every(function (f) { return state[f] === 'here' && (cached[f] || !controlled()); });
    },
    here: function (file) { return state[file] === 'here'; },
  };
})();
