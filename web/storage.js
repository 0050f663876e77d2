// Browser storage for the device sandbox (/device), run before the game starts.
//
// /device lives in memory (emscripten's file system). Every file the game
// changes is saved to IndexedDB at the end of the browser task that changed
// it: one transaction per task holding every path changed in it, committed
// with strict durability where the browser has it, so a win is on disk
// within milliseconds even when the whole browser is killed right after.
// The database keeps the layout of emscripten's IDBFS (one entry per path:
// its time, mode and contents), so folders stored by earlier builds load.
//
// The small files that hold progress (the preference store and its
// write-ahead log) are also mirrored into localStorage, whose writes are
// synchronous in the page, as one item with the time it was taken, so a
// store and its log never come from two moments.
//
// At start each copy of the store is checked (web/store_copy.js) before it
// can win; the newest good copy wins. A damaged copy is kept aside beside the
// store, with one log line, and nothing is written over a good copy before a
// good state has been saved.
// Any other damaged IndexedDB entry is left as it is, with one log line.
//
// A full or refused quota is one log line while it lasts and one notice on
// the screen per run (page.js: prNotice); the game goes on with the copy in
// memory, every later change tries again, and the copies stored before stay.
//
// One tab plays at a time (page.js: prSession): the folder is loaded once
// this tab owns it, and a tab that gave it up never writes again.
var PrStorage = (function () {
  var ROOT = '/device';
  var DB_NAME = '/device', DB_VERSION = 21, DB_STORE = 'FILE_DATA';  // IDBFS's layout
  var MIRROR_KEY = 'pr-device-prefs';
  var PERSIST_ASKED_KEY = 'pr-persist-asked';
  var STORE = PrStoreCopy.STORE, STORE_FILES = PrStoreCopy.FILES;
  var toBase64 = PrStoreCopy.toBase64, fromBase64 = PrStoreCopy.fromBase64;
  var CANT_SAVE = "Progress can't be saved on this device right now";
  var db = null;
  var changed = {}, saveQueued = false, inFlight = 0, whenIdle = [];
  var mirrorDirty = false, mirrorFailing = false, idbFailing = false;
  var writable = true;

  function log(line) { err('storage: ' + line); }
  function reason(e) { return (e && (e.name || e.message)) || String(e); }
  function refused() { if (window.prNotice) window.prNotice(CANT_SAVE); }

  // --- Saving ---------------------------------------------------------------

  function writeMirror() {
    if (!mirrorDirty || !writable) return;
    var copy = { time: Date.now(), files: {} };
    STORE_FILES.forEach(function (path) {
      if (FS.analyzePath(path).exists) copy.files[path] = toBase64(FS.readFile(path));
    });
    try {
      localStorage.setItem(MIRROR_KEY, JSON.stringify(copy));
      mirrorDirty = false;
      if (mirrorFailing) log('the preference store is kept in browser storage again');
      mirrorFailing = false;
    } catch (e) {
      // The last mirror stays; IndexedDB's later copy wins over it at the next start.
      if (!mirrorFailing) {
        log('cannot keep the preference store in browser storage (' + reason(e) +
            '); kept in memory, tried again at the next change');
        refused();
      }
      mirrorFailing = true;
    }
  }

  // What IndexedDB holds for a path now: its entry, or null when it is gone.
  function entryOf(path) {
    var info = FS.analyzePath(path);
    if (!info.exists) return null;
    var stat = FS.stat(path);
    if (FS.isDir(stat.mode)) return { timestamp: stat.mtime, mode: stat.mode };
    if (!FS.isFile(stat.mode)) return null;
    return { timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) };
  }

  function idbSaved(paths, error) {
    --inFlight;
    if (error) {
      paths.forEach(function (path) { changed[path] = true; });  // tried again at the next change
      if (!idbFailing) {
        log('cannot save the device folder to IndexedDB (' + reason(error) +
            '); kept in memory, tried again at the next change');
        refused();
      }
      idbFailing = true;
    } else if (idbFailing) {
      log('the device folder is saved to IndexedDB again');
      idbFailing = false;
    }
    if (inFlight === 0) whenIdle.splice(0).forEach(function (f) { f(); });
  }

  // Every path changed in this task, in one transaction: a store and its log
  // are saved together or not at all.
  function saveChanges() {
    saveQueued = false;
    writeMirror();
    var paths = Object.keys(changed);
    if (!paths.length || !writable || !db) return;
    changed = {};
    var tx;
    try {
      tx = db.transaction([DB_STORE], 'readwrite', { durability: 'strict' });
      var files = tx.objectStore(DB_STORE);
      paths.forEach(function (path) {
        var entry = entryOf(path);
        if (entry) files.put(entry, path); else files.delete(path);
      });
    } catch (e) {
      ++inFlight;
      idbSaved(paths, e);
      return;
    }
    ++inFlight;
    tx.oncomplete = function () { idbSaved(paths, null); };
    // A full quota aborts the transaction at commit.
    tx.onabort = function () { idbSaved(paths, tx.error || 'aborted'); };
  }

  function queueSave() {
    if (saveQueued) return;
    saveQueued = true;
    queueMicrotask(saveChanges);  // at the end of the task that made the change
  }

  function touched(path) {
    if (!path || path.indexOf(ROOT + '/') !== 0) return;
    changed[path] = true;
    // A new file's folders, so an earlier build's loader finds them too.
    for (var up = path.lastIndexOf('/'); up > ROOT.length; up = path.lastIndexOf('/', up - 1))
      changed[path.substring(0, up)] = true;
    if (STORE_FILES.indexOf(path) >= 0) mirrorDirty = true;
    queueSave();
  }

  // Every path under a folder (itself included), for a renamed folder.
  function walk(path, visit) {
    visit(path);
    var info = FS.analyzePath(path);
    if (!info.exists || !FS.isDir(FS.stat(path).mode)) return;
    FS.readdir(path).forEach(function (name) {
      if (name !== '.' && name !== '..') walk(path + '/' + name, visit);
    });
  }

  // Every path that changes a file goes through these FS calls. Closing a
  // stream opened only for reading changes nothing, and must not count.
  function watch() {
    ['write', 'close', 'truncate', 'ftruncate', 'unlink', 'rmdir', 'mkdir'].forEach(function (name) {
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
      walk(to, function (path) {
        touched(from + path.substring(to.length));
        touched(path);
      });
      return result;
    };
  }

  // --- Loading --------------------------------------------------------------

  function openDb(done) {
    var request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      return done(e);
    }
    request.onupgradeneeded = function () {
      var store = request.result.objectStoreNames.contains(DB_STORE)
                ? request.transaction.objectStore(DB_STORE)
                : request.result.createObjectStore(DB_STORE);
      if (!store.indexNames.contains('timestamp'))
        store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = function () { done(null, request.result); };
    request.onerror = function (event) { event.preventDefault(); done(request.error); };
  }

  // Every entry IndexedDB holds: {path: entry}.
  function readAll(done) {
    var entries = {};
    var tx = db.transaction([DB_STORE], 'readonly');
    var cursor = tx.objectStore(DB_STORE).openCursor();
    cursor.onsuccess = function () {
      var c = cursor.result;
      if (!c) return;
      entries[c.key] = c.value;
      c.continue();
    };
    tx.oncomplete = function () { done(null, entries); };
    tx.onabort = function () { done(tx.error || 'aborted'); };
  }

  function entryProblem(entry) {
    if (!entry || typeof entry.mode !== 'number') return 'no file mode';
    if (FS.isDir(entry.mode)) return '';
    if (!FS.isFile(entry.mode)) return 'not a file';
    if (!(entry.contents instanceof Uint8Array)) return 'no contents';
    return '';
  }
  function timeOf(entry) {
    var t = entry && entry.timestamp;
    return t instanceof Date ? t.getTime() : typeof t === 'number' ? t : 0;
  }

  // Writes IndexedDB's entries into the folder, except the store's files,
  // which are returned as one copy ({files, time}); a damaged entry of
  // another file is left as it is, with one line.
  function restoreEntries(entries) {
    var store = { files: {}, time: 0, found: false };
    Object.keys(entries).sort().forEach(function (path) {
      if (path.indexOf(ROOT + '/') !== 0) return;
      var entry = entries[path];
      if (STORE_FILES.indexOf(path) >= 0) {
        store.found = true;
        store.files[path] = entry && entry.contents instanceof Uint8Array ? entry.contents : null;
        store.time = Math.max(store.time, timeOf(entry));
        return;
      }
      var problem = entryProblem(entry);
      if (problem) {
        log("IndexedDB's entry for " + path + ' is damaged (' + problem + '); left as it is');
        return;
      }
      try {
        if (FS.isDir(entry.mode)) {
          FS.mkdirTree(path);
        } else {
          FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
          FS.writeFile(path, entry.contents, { canOwn: true });
        }
        FS.utime(path, timeOf(entry), timeOf(entry));
      } catch (e) {
        log('cannot restore ' + path + ' from IndexedDB (' + reason(e) + '); left as it is');
      }
    });
    return store;
  }

  // The localStorage copy: {files, time, found}, or a damaged one's bytes.
  function readMirror() {
    var text = localStorage.getItem(MIRROR_KEY);
    if (text === null) return { files: {}, time: 0, found: false };
    try {
      var copy = JSON.parse(text), files = {};
      Object.keys(copy.files).forEach(function (path) {
        if (STORE_FILES.indexOf(path) >= 0) files[path] = fromBase64(copy.files[path]);
      });
      return { files: files, time: Number(copy.time) || 0, found: true };
    } catch (e) {
      var raw = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) raw[i] = text.charCodeAt(i) & 255;
      var kept = {};
      kept[STORE] = raw;
      return { files: kept, time: 0, found: true, problem: 'unreadable (' + reason(e) + ')' };
    }
  }

  // The newest good copy of the store goes in place; a damaged one aside.
  function chooseStore(copies) {
    var good = [];
    copies.forEach(function (copy) {
      if (!copy.found) return;
      var problem = copy.problem || PrStoreCopy.problem(copy.files);
      if (!problem) return good.push(copy);
      var aside = PrStoreCopy.keepAside(copy.files, function (path) { changed[path] = true; });
      log('the preference store in ' + copy.where + ' is damaged (' + problem + '); kept it as ' +
          aside + (copies.some(function (c) { return c !== copy && c.found; })
                   ? ', the other copy is used' : ' and started a fresh store'));
    });
    good.sort(function (a, b) { return b.time - a.time; });
    if (!good.length) return;
    STORE_FILES.forEach(function (path) {
      if (good[0].files[path] !== undefined) {
        FS.writeFile(path, good[0].files[path]);
        changed[path] = true;
      } else if (FS.analyzePath(path).exists) {
        FS.unlink(path);  // gone when that copy was taken (a finished journal)
      }
    });
    // The winner is saved as it stands (IndexedDB keeps the same bytes again,
    // the mirror is taken anew), so both hold a good state before the game writes.
    mirrorDirty = true;
  }

  function askForPersistence() {
    if (!navigator.storage || !navigator.storage.persist) return;
    try {
      if (localStorage.getItem(PERSIST_ASKED_KEY)) return;
      localStorage.setItem(PERSIST_ASKED_KEY, '1');
    } catch (e) {
      return;
    }
    navigator.storage.persist().then(function (granted) {
      log(granted ? 'the browser keeps this site\'s storage (persistent)'
                  : 'the browser may clear this site\'s storage when space runs low (not persistent)');
    }, function (e) { log('cannot ask for persistent storage (' + reason(e) + ')'); });
  }

  function load(done) {
    var fromMirror;
    try {
      fromMirror = readMirror();
    } catch (e) {
      log('localStorage unreadable (' + reason(e) + ')');
      fromMirror = { files: {}, time: 0, found: false };
    }
    fromMirror.where = 'localStorage';
    function decide(fromIdb) {
      fromIdb.where = 'IndexedDB';
      try {
        chooseStore([fromIdb, fromMirror]);
      } catch (e) {
        log('cannot restore the preference store (' + reason(e) + ')');
      }
      done();
    }
    openDb(function (e, opened) {
      if (e) {
        log('cannot open IndexedDB (' + reason(e) + '); the device folder is kept in memory');
        refused();
        return decide({ files: {}, time: 0, found: false });
      }
      db = opened;
      readAll(function (e2, entries) {
        if (e2) {
          // Nothing is saved over what could not be read.
          log('cannot read the device folder from IndexedDB (' + reason(e2) +
              '); it is left as it is and this run keeps it in memory');
          db = null;
          refused();
          return decide({ files: {}, time: 0, found: false });
        }
        decide(restoreEntries(entries));
      });
    });
  }

  function mount() {
    FS.mkdir(ROOT);
    addRunDependency('pr-device');
    var session = window.prSession || { whenOwner: function (start) { start(); } };
    session.whenOwner(function () {
      load(function () {
        watch();
        if (Object.keys(changed).length) queueSave();
        askForPersistence();
        // The game starts in a task of its own, not in the one that restored the folder.
        setTimeout(function () { removeRunDependency('pr-device'); }, 0);
      });
    });
    addEventListener('pagehide', function () { saveChanges(); });
  }

  // Saves what is pending and stops writing for good (another tab took the
  // folder, or the game ended); `done` once IndexedDB has it.
  function finish(done) {
    saveChanges();
    writable = false;
    if (inFlight === 0) done(); else whenIdle.push(done);
  }

  function stopWriting() { writable = false; }

  return { mount: mount, flush: saveChanges, finish: finish, stopWriting: stopWriting };
})();

Module['preRun'] = (Module['preRun'] || []).concat([function () { PrStorage.mount(); }]);
