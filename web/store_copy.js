// One copy of the preference store's files ({path: bytes}, null for a file
// whose stored entry has no contents), as IndexedDB or the localStorage
// mirror holds it (web/storage.js): whether it can be read, and keeping a
// damaged one aside as the desktop does (prefs.db.corrupt-<UTC time>, its
// log beside it as prefs.db.corrupt-<UTC time>-wal).
//
// A copy can be read when its main file is a whole SQLite file (its header,
// a page size and a length of whole pages) and its log, when there is one,
// is SQLite's. The store's own checks (schema, integrity: docs/prefs.md) run
// when the game opens the winner.
var PrStoreCopy = (function () {
  var STORE = '/device/prefs.db';
  var FILES = [STORE, STORE + '-wal', STORE + '-journal'];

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

  function bigEndian(bytes, at, n) {
    var v = 0;
    for (var i = 0; i < n; ++i) v = v * 256 + bytes[at + i];
    return v;
  }
  function validPageSize(size) { return size >= 512 && size <= 65536 && (size & (size - 1)) === 0; }
  var SQLITE_MAGIC = 'SQLite format 3\0';

  // Why a copy of the store ({path: bytes}) cannot be read, or '' when it can:
  // the main file is a whole SQLite file (its header, a page size and a
  // length of whole pages), and a log, when there is one, is SQLite's.
  function storeProblem(files) {
    var main = files[STORE];
    if (main === undefined) return 'prefs.db missing';
    if (main === null) return 'prefs.db has no contents';
    if (main.length < 100) return 'prefs.db is ' + main.length + ' bytes, no SQLite file';
    for (var i = 0; i < SQLITE_MAGIC.length; ++i)
      if (main[i] !== SQLITE_MAGIC.charCodeAt(i)) return 'prefs.db is no SQLite file';
    var page = bigEndian(main, 16, 2);
    if (page === 1) page = 65536;
    if (!validPageSize(page) || main.length % page !== 0)
      return 'prefs.db is cut short (' + main.length + ' bytes, pages of ' + page + ')';
    var wal = files[STORE + '-wal'];
    if (wal !== undefined) {
      if (wal === null) return 'prefs.db-wal has no contents';
      var magic = wal.length >= 32 ? bigEndian(wal, 0, 4) : 0;
      if (wal.length > 0 && ((magic !== 0x377f0682 && magic !== 0x377f0683) ||
                             !validPageSize(bigEndian(wal, 8, 4))))
        return 'prefs.db-wal is no SQLite log';
    }
    return '';
  }

  // Puts the copy beside the store under the desktop's name for a kept-aside
  // store, each file keeping its suffix (`written` is told each path); returns
  // its main name.
  function keepAside(files, written) {
    var stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\.\d+/, '');
    var target = STORE + '.corrupt-' + stamp;
    for (var n = 2; FS.analyzePath(target).exists; ++n)
      target = STORE + '.corrupt-' + stamp + '-' + n;
    FILES.forEach(function (path) {
      if (files[path] === undefined) return;
      var bytes = files[path] instanceof Uint8Array ? files[path] : new Uint8Array(0);
      var name = target + path.substring(STORE.length);
      FS.writeFile(name, bytes);
      written(name);
    });
    return target;
  }

  return { STORE: STORE, FILES: FILES, problem: storeProblem, keepAside: keepAside,
           toBase64: toBase64, fromBase64: fromBase64 };
})();
