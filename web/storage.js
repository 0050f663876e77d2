// Browser storage for the device sandbox (/device), run before the game starts.
//
// /device lives in memory (emscripten's file system) and is loaded from and
// saved to IndexedDB as a whole (pictures of the camera roll, the gallery
// index, the log). IndexedDB saves are asynchronous, so a tab closed right
// after a write could lose it; the small files that hold progress (the
// preference store and its write-ahead log) are therefore also mirrored into
// localStorage, whose writes are synchronous and survive an immediate close:
// every write marks the file, and the mirror is written before the browser
// task that wrote it ends (a microtask), so before the page can go away.
// A full or refused quota is one log line; the game goes on with the copy in
// memory and tries again at the next write.
var PrStorage = (function () {
  var ROOT = '/device';
  var MIRROR_PREFIX = 'pr-file:';
  var MIRRORED = /^\/device\/prefs\.db(-wal|-journal)?$/;
  var dirty = new Set();
  var mirrorQueued = false;
  var idbTimer = null;
  var idbBusy = false, idbAgain = false;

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

  function writeMirror() {
    mirrorQueued = false;
    dirty.forEach(function (path) {
      try {
        if (FS.analyzePath(path).exists) {
          localStorage.setItem(MIRROR_PREFIX + path, toBase64(FS.readFile(path)));
        } else {
          localStorage.removeItem(MIRROR_PREFIX + path);
        }
        dirty.delete(path);
      } catch (e) {
        log('cannot keep ' + path + ' in browser storage (' + e.name + '); kept in memory');
      }
    });
    scheduleIdbSave();
  }

  function touched(path) {
    if (!path || path.indexOf(ROOT + '/') !== 0) return;
    if (MIRRORED.test(path)) {
      dirty.add(path);
      if (!mirrorQueued) {
        mirrorQueued = true;
        queueMicrotask(writeMirror);
      }
    } else {
      scheduleIdbSave();
    }
  }

  function saveIdb() {
    if (idbBusy) { idbAgain = true; return; }
    idbBusy = true;
    FS.syncfs(false, function (e) {
      idbBusy = false;
      if (e) log('cannot save the device folder to IndexedDB (' + e + ')');
      if (idbAgain) { idbAgain = false; saveIdb(); }
    });
  }
  function scheduleIdbSave() {
    if (idbTimer !== null) return;
    idbTimer = setTimeout(function () { idbTimer = null; saveIdb(); }, 250);
  }

  // Every path that changes a file goes through these FS calls.
  function watch() {
    ['write', 'close', 'truncate', 'ftruncate', 'unlink'].forEach(function (name) {
      var original = FS[name];
      FS[name] = function (target) {
        var result = original.apply(FS, arguments);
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

  function restoreMirror() {
    for (var i = 0; i < localStorage.length; ++i) {
      var key = localStorage.key(i);
      if (key.indexOf(MIRROR_PREFIX) !== 0) continue;
      var path = key.substring(MIRROR_PREFIX.length);
      if (!MIRRORED.test(path)) continue;
      try {
        FS.writeFile(path, fromBase64(localStorage.getItem(key)));
      } catch (e) {
        log('cannot restore ' + path + ' (' + e + ')');
      }
    }
  }

  function mount() {
    FS.mkdir(ROOT);
    FS.mount(IDBFS, {}, ROOT);
    addRunDependency('pr-device');
    FS.syncfs(true, function (e) {
      if (e) log('cannot load the device folder from IndexedDB (' + e + '); starting fresh');
      // The mirror is never older than IndexedDB's copy of the same file.
      try { restoreMirror(); } catch (e2) { log('browser storage unreadable (' + e2 + ')'); }
      watch();
      removeRunDependency('pr-device');
    });
    addEventListener('pagehide', function () { writeMirror(); saveIdb(); });
  }

  return { mount: mount, flush: writeMirror };
})();

Module['preRun'] = (Module['preRun'] || []).concat([function () { PrStorage.mount(); }]);
