// The preference store on SQLite. One piece (over the usual size) because
// opening, recovering a damaged or foreign file, the write-ahead log's
// checkpoints and the in-memory cache all work on the same connection and
// statements, and their order on failure is what keeps stored data safe.
#include "platform/prefs/pref_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks a file as ours ("PRpf") and versions its layout, so a foreign or
// future database is recognised before any row is read.
constexpr int kApplicationId = 0x50527066;
constexpr int kSchemaVersion = 1;

// One row per key. The value's SQLite storage class is its type: INTEGER is
// an int, REAL a float, TEXT a text. SQLite has no NaN (it stores NULL), so
// NULL stands for a float NaN. WITHOUT ROWID: the key is the b-tree key, so
// a write touches one leaf page.
constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY) STRICT, WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

std::string quote_key(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  out += '"';
  out += key;
  out += '"';
  return out;
}

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

// Makes the directory entry of a newly created file durable; fsync of the
// file alone does not cover its name.
void sync_directory(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Before SQLite's first use in the process: no lookaside buffers and no
// page cache set aside in advance. The store is a few pages read once and
// small writes; the buffers (hundreds of KiB, written through at once)
// would cost a start more page faults than they ever save. When something
// else started SQLite first, the calls are refused and change nothing.
void configure_sqlite_once() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

struct PrefStore::Impl {
  // Why opening failed decides what happens to the file: a bad file is moved
  // aside, a busy or out-of-memory one is left alone for the next launch.
  enum class Open { ok, bad_file, leave_file };
  struct OpenResult {
    Open kind;
    std::string reason;
  };

  fs::path path;
  Options options;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  bool dir_synced = false;
  bool main_is_link = false;
  bool made_here = false;  // the file was made by this run and not yet saved
  bool checked = false;    // check_integrity() has run
  std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> cache;
  // Keys whose last disk write failed; save() and the destructor retry them.
  std::unordered_set<std::string, KeyHash, std::equal_to<>> pending;

  Impl(fs::path p, Options o) : path(std::move(p)), options(std::move(o)) {}

  std::string sqlite_error() const {
    if (!db) return "out of memory";
    return std::string(sqlite3_errmsg(db)) + " (code " +
           std::to_string(sqlite3_extended_errcode(db)) + ")";
  }

  // Only a file that SQLite itself finds damaged or foreign is bad; every
  // other failure (I/O error, full disk, permissions, a lock, no memory)
  // says nothing about the file, which is then left for the next start.
  OpenResult failure(int rc, std::string_view what) const {
    std::string reason = std::string(what) + ": " + sqlite_error();
    switch (rc & 0xff) {
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB:
        return {Open::bad_file, std::move(reason)};
      default:
        return {Open::leave_file, std::move(reason)};
    }
  }

  // Runs a statement that yields at most one row and hands its first column
  // to `row` (when there is a row).
  int query(const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      if (row) row(st);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
  }

  int query_text(const char* sql, std::string* out) {
    out->clear();
    return query(sql, [out](sqlite3_stmt* st) {
      if (auto* t = sqlite3_column_text(st, 0))
        out->assign(reinterpret_cast<const char*>(t),
                    static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    });
  }

  OpenResult set_wal_mode() {
    std::string mode;
    int rc = query_text("PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return failure(rc, "cannot switch to write-ahead logging");
    if (mode != "wal")
      return {Open::leave_file, "write-ahead logging unavailable (mode " + mode + ")"};
    return {Open::ok, {}};
  }

  // NORMAL: a commit is written to the log but not fsynced; it survives a
  // process kill, and checkpoints (save()) are fsynced. OFF while a new
  // store is made: it holds nothing of the player's yet, and a crash in the
  // middle leaves an empty or unreadable file, made afresh at the next start
  // (that spares the first start of a device six fsyncs).
  OpenResult set_synchronous(bool making) {
    const int rc = sqlite3_exec(db, making ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL",
                                nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(rc, "cannot set synchronous mode");
    return {Open::ok, {}};
  }

  OpenResult create_schema() {
    std::string sql = std::string("BEGIN; ") + kSchema +
                      "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                      "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      OpenResult r = failure(rc, "cannot create the store");
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return r;
    }
    return {Open::ok, {}};
  }

  // What the file's header and schema say: two pragmas and one pass over
  // the schema (which counts its objects and takes the prefs table's text).
  struct Header {
    int app_id = 0, version = 0, objects = 0;
    std::string schema;
  };
  int read_header(Header& h) {
    int rc = query("PRAGMA application_id",
                   [&h](sqlite3_stmt* st) { h.app_id = sqlite3_column_int(st, 0); });
    if (rc == SQLITE_OK)
      rc = query("PRAGMA user_version",
                 [&h](sqlite3_stmt* st) { h.version = sqlite3_column_int(st, 0); });
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT type = 'table' AND name = 'prefs', sql FROM sqlite_schema",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      ++h.objects;
      const auto* t = sqlite3_column_text(st, 1);
      if (sqlite3_column_int(st, 0) && t)
        h.schema.assign(reinterpret_cast<const char*>(t),
                        static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // The quick check at open: the store's id, version and layout. Every row
  // is then read (load_rows), so a damaged page on the way fails the open
  // too; the full check of the whole file is check_integrity().
  OpenResult check_existing(const Header& h) {
    if (h.app_id != kApplicationId || h.version != kSchemaVersion || h.objects != 1 ||
        h.schema != kSchema)
      return {Open::bad_file, "wrong schema (application id " + std::to_string(h.app_id) +
                                  ", version " + std::to_string(h.version) + ")"};
    return {Open::ok, {}};
  }

  // SQLite's full check: every page, the free list, the layout of each
  // tree. Open::ok when it finds nothing.
  OpenResult full_check() {
    std::vector<std::string> problems;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(10)", -1, &st, nullptr);
    if (rc != SQLITE_OK) return failure(rc, "cannot check integrity");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string line = t ? t : "";
      if (line != "ok") problems.push_back(std::move(line));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return failure(rc, "integrity check failed");
    if (!problems.empty()) return {Open::bad_file, "integrity check failed: " + problems.front()};
    return {Open::ok, {}};
  }

  OpenResult load_rows() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return failure(rc, "cannot read the store");
    OpenResult result{Open::ok, {}};
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      switch (sqlite3_column_type(st, 1)) {
        case SQLITE_INTEGER: {
          sqlite3_int64 v = sqlite3_column_int64(st, 1);
          if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            result = {Open::bad_file, "key " + quote_key(key) + " holds an integer out of range"};
          } else {
            cache.insert_or_assign(std::move(key), PrefValue{static_cast<int>(v)});
          }
          break;
        }
        case SQLITE_FLOAT:
          cache.insert_or_assign(std::move(key),
                                 PrefValue{static_cast<float>(sqlite3_column_double(st, 1))});
          break;
        case SQLITE_NULL:
          cache.insert_or_assign(std::move(key),
                                 PrefValue{std::numeric_limits<float>::quiet_NaN()});
          break;
        case SQLITE_TEXT:
          cache.insert_or_assign(
              std::move(key),
              PrefValue{std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, 1)))});
          break;
        default:
          result = {Open::bad_file, "key " + quote_key(key) + " holds a blob"};
          break;
      }
      if (result.kind != Open::ok) break;
    }
    sqlite3_finalize(st);
    if (result.kind == Open::ok && rc != SQLITE_DONE) return failure(rc, "cannot read the store");
    return result;
  }

  // What sits at the store's own paths, before SQLite opens anything: a
  // link (which SQLite would follow, writing outside the device folder) is
  // refused; a folder or FIFO at the main path is no database (moved
  // aside); one at a companion's path says nothing about the main file.
  OpenResult check_paths() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const fs::path p = with_suffix(path, suffix);
      std::error_code ec;
      const fs::file_type type = fs::symlink_status(p, ec).type();
      if (type == fs::file_type::not_found || type == fs::file_type::regular) continue;
      const std::string what = p.filename().string() + " is " +
                               (type == fs::file_type::symlink     ? "a symbolic link"
                                : type == fs::file_type::directory ? "a folder"
                                                                   : "not a regular file");
      const bool is_main = *suffix == '\0';
      if (type == fs::file_type::symlink) {
        main_is_link = is_main;
        return {Open::leave_file, what + ", not followed"};
      }
      return {is_main ? Open::bad_file : Open::leave_file, what};
    }
    return {Open::ok, {}};
  }

  OpenResult open_file() {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (OpenResult r = check_paths(); r.kind != Open::ok) return r;

    int rc = sqlite3_open_v2(
        path.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        options.vfs.empty() ? nullptr : options.vfs.c_str());
    if (rc != SQLITE_OK) return failure(rc, "cannot open");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 250);
    // Closing a rejected file must not fold its log into it: it is kept as
    // found. Turned back on once the file is accepted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) return {Open::leave_file, "file is read-only"};

    Header h;
    if ((rc = read_header(h)) != SQLITE_OK) return failure(rc, "not a readable database");
    const bool fresh = h.app_id == 0 && h.version == 0 && h.objects == 0;
    OpenResult r = fresh ? OpenResult{Open::ok, {}} : check_existing(h);
    if (r.kind != Open::ok) return r;
    if (fresh && (r = set_synchronous(true)).kind != Open::ok) return r;
    if ((r = set_wal_mode()).kind != Open::ok) return r;
    if (fresh && (r = create_schema()).kind != Open::ok) return r;
    made_here = fresh;
    if ((r = set_synchronous(false)).kind != Open::ok) return r;
    if ((r = load_rows()).kind != Open::ok) return r;

    rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return failure(rc, "cannot prepare the write");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {Open::ok, {}};
  }

  void close_db() {
    if (upsert) sqlite3_finalize(upsert);
    upsert = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  // Renames the file and its companions to "<path>.corrupt-<stamp>[-n]"
  // (keeping the -wal/-shm/-journal suffixes, so SQLite still pairs them).
  // Returns the new main name, or an error text.
  std::pair<fs::path, std::string> move_aside() {
    const std::string stamp = utc_stamp();
    fs::path target = with_suffix(path, ".corrupt-" + stamp);
    for (int n = 2; path_exists(target) || path_exists(with_suffix(target, "-wal")); ++n)
      target = with_suffix(path, ".corrupt-" + stamp + "-" + std::to_string(n));

    std::error_code ec;
    if (path_exists(path)) {
      fs::rename(path, target, ec);
      if (ec) return {{}, ec.message()};
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      fs::path from = with_suffix(path, suffix);
      if (!path_exists(from)) continue;
      fs::rename(from, with_suffix(target, suffix), ec);
      if (ec) return {target, ec.message()};
    }
    return {target, {}};
  }

  // After a failure that leaves the file alone: reads what the file holds,
  // without writing anything (an immutable, read-only connection: no lock,
  // no log, no index file), so this run starts from the player's values.
  // Returns how many values were read; the cache stays empty on any fault.
  size_t read_copy() {
    if (main_is_link || !path_exists(path)) return 0;
    std::string uri = "file:";
    for (char c : path.string()) {
      if (c == '%' || c == '?' || c == '#') {
        static constexpr char kHex[] = "0123456789ABCDEF";
        uri += '%';
        uri += kHex[static_cast<unsigned char>(c) >> 4];
        uri += kHex[c & 0xf];
      } else {
        uri += c;
      }
    }
    uri += "?immutable=1";
    int rc = sqlite3_open_v2(
        uri.c_str(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        options.vfs.empty() ? nullptr : options.vfs.c_str());
    Header h;
    bool ok = rc == SQLITE_OK && read_header(h) == SQLITE_OK &&
              check_existing(h).kind == Open::ok && full_check().kind == Open::ok &&
              load_rows().kind == Open::ok;
    close_db();
    if (!ok) cache.clear();
    return cache.size();
  }

  void open() {
    configure_sqlite_once();
    OpenResult r = open_file();
    if (r.kind == Open::ok) return;
    close_db();
    cache.clear();

    if (r.kind == Open::leave_file) {
      const size_t values = read_copy();
      log().write("prefs: cannot open " + path.string() + " (" + r.reason +
                  "); the file is left as it is and this run keeps preferences in memory only (" +
                  std::to_string(values) + " values read from it)");
      return;
    }

    if (r.kind == Open::bad_file) {
      bool existed = path_exists(path) || path_exists(with_suffix(path, "-wal"));
      if (existed) {
        auto [target, error] = move_aside();
        if (!error.empty()) {
          log().write("prefs: " + path.string() + " is unusable (" + r.reason +
                      ") and could not be moved aside: " + error +
                      "; preferences are kept in memory only");
          return;
        }
        log().write("prefs: " + path.string() + " is unusable (" + r.reason + "); moved it to " +
                    target.string() + " and started a fresh store");
      }
      OpenResult fresh = open_file();
      if (fresh.kind == Open::ok) return;
      close_db();
      cache.clear();
      r = fresh;
    }
    log().write("prefs: cannot open " + path.string() + " (" + r.reason +
                "); preferences are kept in memory only");
  }

  // The full check, once a run. A damaged file goes aside as at opening
  // (kept as found, its log with it), and a fresh store takes every value
  // this run holds, so the player loses nothing that could be read.
  void check_integrity() {
    if (!db || checked) return;
    checked = true;
    const OpenResult r = full_check();
    if (r.kind == Open::ok) return;
    if (r.kind == Open::leave_file) {
      log().write("prefs: cannot check " + path.string() + " (" + r.reason +
                  "); it is kept as it is");
      return;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close_db();
    auto [target, error] = move_aside();
    if (!error.empty()) {
      log().write("prefs: " + path.string() + " is damaged (" + r.reason +
                  ") and could not be moved aside: " + error +
                  "; preferences are kept in memory only");
      return;
    }
    if (const OpenResult fresh = open_file(); fresh.kind != Open::ok) {
      close_db();
      log().write("prefs: " + path.string() + " is damaged (" + r.reason + "); moved it to " +
                  target.string() + " but cannot make a fresh store (" + fresh.reason +
                  "); preferences are kept in memory only");
      return;
    }
    for (const auto& [key, value] : cache) write_through(key, value);
    log().write("prefs: " + path.string() + " is damaged (" + r.reason + "); moved it to " +
                target.string() + " and started a fresh store with this run's " +
                std::to_string(cache.size()) + " values");
  }

  // The first save of a store this run made: everything in it is this
  // run's, and a crash before the save ends leaves at worst a file the next
  // start sets aside and makes afresh. So the checkpoint runs without
  // syncs, then the file is synced once (its folder once, by save()): 2
  // fsyncs where a checkpoint with syncs costs 3 or 4.
  int checkpoint_new_file() {
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_file* file = nullptr;
    rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK) return rc;
    if (!file || !file->pMethods) return SQLITE_MISUSE;
    return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
  }

  // Commits one key's value: one autocommit transaction through the one
  // prepared statement.
  void write_through(const std::string& key, const PrefValue& value) {
    if (!upsert) return;
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(upsert, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      if (std::isnan(*f))
        sqlite3_bind_null(upsert, 2);
      else
        sqlite3_bind_double(upsert, 2, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text(upsert, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    if (rc == SQLITE_DONE) {
      if (!pending.empty()) pending.erase(key);
      return;
    }
    log().write("prefs: write of key " + quote_key(key) + " to " + path.string() +
                " failed: " + sqlite_error() + "; the value is kept in memory");
    pending.insert(key);
  }

  void retry_pending() {
    if (pending.empty()) return;
    std::vector<std::string> keys(pending.begin(), pending.end());
    for (const std::string& key : keys) {
      auto it = cache.find(key);
      if (it == cache.end()) {
        pending.erase(key);
      } else {
        write_through(it->first, it->second);
      }
    }
  }

  template <typename T>
  void set(std::string_view key, T value) {
    auto it = cache.find(key);
    if (it == cache.end()) {
      it = cache.emplace(std::string(key), PrefValue{std::move(value)}).first;
    } else {
      it->second = std::move(value);
    }
    write_through(it->first, it->second);
  }

  template <typename T>
  const T* find(std::string_view key) const {
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

PrefStore::PrefStore(const std::string& db_path) : PrefStore(db_path, Options{}) {}

PrefStore::PrefStore(const std::string& db_path, Options options)
    : impl_(std::make_unique<Impl>(std::filesystem::path(db_path), std::move(options))) {
  impl_->open();
}

PrefStore::~PrefStore() {
  impl_->retry_pending();
  impl_->close_db();
}

int PrefStore::get_int(std::string_view key, int def) const {
  const int* v = impl_->find<int>(key);
  return v ? *v : def;
}

float PrefStore::get_float(std::string_view key, float def) const {
  const float* v = impl_->find<float>(key);
  return v ? *v : def;
}

std::string PrefStore::get_string(std::string_view key, std::string_view def) const {
  const std::string* v = impl_->find<std::string>(key);
  return v ? *v : std::string(def);
}

void PrefStore::set_int(std::string_view key, int value) { impl_->set(key, value); }

std::vector<std::string> PrefStore::keys() const {
  std::vector<std::string> out;
  out.reserve(impl_->cache.size());
  for (const auto& [key, value] : impl_->cache) out.push_back(key);
  return out;
}

bool PrefStore::remove(const std::vector<std::string>& keys) {
  Impl& m = *impl_;
  if (m.db) {
    bool ok = sqlite3_exec(m.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* del = nullptr;
    ok = ok && sqlite3_prepare_v2(m.db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) ==
                   SQLITE_OK;
    for (size_t i = 0; ok && i < keys.size(); ++i) {
      sqlite3_bind_text(del, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
      ok = sqlite3_step(del) == SQLITE_DONE;
      sqlite3_reset(del);
    }
    sqlite3_finalize(del);
    ok = ok && sqlite3_exec(m.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
      const std::string why = m.sqlite_error();
      sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
      log().write("prefs: removing " + std::to_string(keys.size()) + " keys from " +
                  m.path.string() + " failed: " + why + "; they are kept");
      return false;
    }
  }
  for (const std::string& key : keys) {
    m.cache.erase(key);
    m.pending.erase(key);
  }
  return true;
}

void PrefStore::set_float(std::string_view key, float value) { impl_->set(key, value); }

void PrefStore::set_string(std::string_view key, std::string_view value) {
  auto it = impl_->cache.find(key);
  if (it != impl_->cache.end()) {
    // Reuse the held string's buffer when the key already holds a text.
    if (auto* s = std::get_if<std::string>(&it->second)) {
      s->assign(value);
      impl_->write_through(it->first, it->second);
      return;
    }
  }
  impl_->set(key, std::string(value));
}

bool PrefStore::has_key(std::string_view key) const {
  return impl_->cache.find(key) != impl_->cache.end();
}

std::optional<PrefValue> PrefStore::lookup(std::string_view key) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return std::nullopt;
  return it->second;
}

void PrefStore::save() {
  Impl& m = *impl_;
  if (!m.db) return;
  m.retry_pending();
  // TRUNCATE: copy every logged commit into the main file, fsync it, and
  // empty the log, so nothing depends on the log after a power loss.
  const int rc = m.made_here ? m.checkpoint_new_file()
                             : sqlite3_wal_checkpoint_v2(m.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                         nullptr, nullptr);
  if (rc != SQLITE_OK) {
    log().write("prefs: save of " + m.path.string() + " failed: " + m.sqlite_error());
    return;
  }
  if (!m.dir_synced) {
    sync_directory(m.path.parent_path());
    m.dir_synced = true;
  }
  m.made_here = false;
}

void PrefStore::check_integrity() { impl_->check_integrity(); }

bool PrefStore::persistent() const { return impl_->db != nullptr; }

bool PrefStore::all_written() const { return impl_->db != nullptr && impl_->pending.empty(); }

std::string PrefStore::path() const { return impl_->path.string(); }

}  // namespace engine
