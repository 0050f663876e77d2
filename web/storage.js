// Browser storage for the device sandbox (/device), run before the game starts.
//
// /device lives in memory (emscripten's file system) and is loaded from and
// saved to IndexedDB as a whole (pictures of the camera roll, the gallery
// index, the log). IndexedDB saves are asynchronous, so a tab closed right
// after a write could lose it; the small files that hold progress (the
// preference store and its write-ahead log) are therefore also mirrored into
// localStorage, whose writes are synchronous and survive an immediate close:
// every write marks the store, and the mirror is written before the browser
// task that wrote it ends (a microtask), so before the page can go away.
//
// The mirror is one localStorage item holding the store's files together and
// the time it was taken, so a store and its log never come from two moments.
// At start the newer of the two copies wins: the mirror, unless IndexedDB
// kept a later state (file times) because the mirror could not be written.
//
// A full or refused quota is one log line while it lasts; the game goes on
// with the copy in memory, every later change tries again, and the copies
// stored before stay as they were.
var PrStorage = (function () {
  var ROOT = '/device';
  var MIRROR_KEY = 'pr-device-prefs';
  var MIRRORED = ['/device/prefs.db', '/device/prefs.db-wal', '/device/prefs.db-journal'];
  var mirrorDirty = false, mirrorQueued = false, mirrorFailing = false;
  var idbTimer = null;
  var idbBusy = false, idbAgain = false, idbFailing = false;

  function log(line) { err('storage: ' + line); }

  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    var s = atob(text), out = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }
  function reason(e) { return (e && (e.name || e.message)) || String(e); }

  function writeMirror() {
    mirrorQueued = false;
    if (!mirrorDirty) return;
    var copy = { time: Date.now(), files: {} };
    MIRRORED.forEach(function (path) {
      if (FS.analyzePath(path).exists) copy.files[path] = toBase64(FS.readFile(path));
    });
    try {
      localStorage.setItem(MIRROR_KEY, JSON.stringify(copy));
      mirrorDirty = false;
      if (mirrorFailing) log('the preference store is kept in browser storage again');
      mirrorFailing = false;
    } catch (e) {
      // The last mirror stays; IndexedDB's later copy wins over it at the next start.
      if (!mirrorFailing) log('cannot keep the preference store in browser storage (' +
                              reason(e) + '); kept in memory, tried again at the next change');
      mirrorFailing = true;
    }
    scheduleIdbSave();
  }

  function touched(path) {
    if (!path || path.indexOf(ROOT + '/') !== 0) return;
    if (MIRRORED.indexOf(path) >= 0) {
      mirrorDirty = true;
      if (!mirrorQueued) {
        mirrorQueued = true;
        queueMicrotask(writeMirror);
      }
    } else {
      scheduleIdbSave();
    }
  }

  // IndexedDB refuses a full quota by aborting the save's transaction at
  // commit, which emscripten's IDBFS never reports (its callback is not
  // called): the abort is caught where it bubbles, at the database.
  function saveIdb() {
    if (idbBusy) { idbAgain = true; return; }
    idbBusy = true;
    var db = IDBFS.dbs[ROOT], finished = false;
    function done(e) {
      if (finished) return;
      finished = true;
      if (db) db.removeEventListener('abort', aborted);
      idbBusy = false;
      if (e) {
        if (!idbFailing) log('cannot save the device folder to IndexedDB (' + reason(e) +
                             '); kept in memory, tried again at the next change');
        idbFailing = true;
      } else if (idbFailing) {
        log('the device folder is saved to IndexedDB again');
        idbFailing = false;
      }
      if (idbAgain) { idbAgain = false; saveIdb(); }
    }
    function aborted(event) { done(event.target.error || 'aborted'); }
    if (db) db.addEventListener('abort', aborted);
    try {
      FS.syncfs(false, done);
    } catch (e) {
      done(e);
    }
  }
  function scheduleIdbSave() {
    if (idbTimer !== null) return;
    idbTimer = setTimeout(function () { idbTimer = null; saveIdb(); }, 250);
  }

  // Every path that changes a file goes through these FS calls. Closing a
  // stream opened only for reading changes nothing, and must not count: the
  // mirror reads the store's files itself, and a failed mirror write would
  // otherwise mark them again and retry without end.
  function watch() {
    ['write', 'close', 'truncate', 'ftruncate', 'unlink'].forEach(function (name) {
      var original = FS[name];
      FS[name] = function (target) {
        var result = original.apply(FS, arguments);
        if (name === 'close' && (target.flags & 3) === 0) return result;  // O_RDONLY
        var path = typeof target === 'string' ? target
                 : typeof target === 'number' ? (FS.getStream(target) || {}).path
                 : target && target.path;
        touched(path);
        return result;
      };
    });
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(FS, arguments);
      touched(from);
      touched(to);
      return result;
    };
  }

  // Newest change IndexedDB's copy of the store holds (ms), 0 without one.
  function idbTime() {
    var t = 0;
    MIRRORED.forEach(function (path) {
      if (FS.analyzePath(path).exists) t = Math.max(t, FS.stat(path).mtime.getTime());
    });
    return t;
  }

  function restoreMirror() {
    var text = localStorage.getItem(MIRROR_KEY);
    if (text === null) return;
    var copy = JSON.parse(text);
    if (copy.time < idbTime()) return;  // IndexedDB kept a later state
    MIRRORED.forEach(function (path) {
      if (copy.files[path] !== undefined) {
        FS.writeFile(path, fromBase64(copy.files[path]));
      } else if (FS.analyzePath(path).exists) {
        FS.unlink(path);  // gone when the mirror was taken (a finished journal)
      }
    });
  }

  function mount() {
    FS.mkdir(ROOT);
    FS.mount(IDBFS, {}, ROOT);
    addRunDependency('pr-device');
    FS.syncfs(true, function (e) {
      if (e) log('cannot load the device folder from IndexedDB (' + reason(e) + '); starting fresh');
      try { restoreMirror(); } catch (e2) { log('browser storage unreadable (' + reason(e2) + ')'); }
      watch();
      removeRunDependency('pr-device');
    });
    addEventListener('pagehide', function () { writeMirror(); saveIdb(); });
  }

  return { mount: mount, flush: writeMirror };
})();

Module['preRun'] = (Module['preRun'] || []).concat([function () { PrStorage.mount(); }]);
