#pragma once
// The game's persistent preference store: ints, floats and texts under
// case-sensitive text keys, kept in one SQLite file in the device sandbox.
//
// Reads come from an in-memory copy and never touch the disk. Every write
// updates that copy and commits to disk before it returns (one small
// transaction), so it survives a crash or kill of the process; save() also
// makes everything survive a power loss. See docs/prefs.md.
//
// Main thread only: nothing here is locked.
//
// This header is included by game scripts and must not pull in SQLite.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A stored value with its type: int (32-bit), float or text.
using PrefValue = std::variant<int, float, std::string>;

class PrefStore {
 public:
  struct Options {
    // Name of a registered SQLite VFS to open the file through; empty for the
    // platform's default. Tests use it to inject disk faults.
    std::string vfs;
  };

  // Opens (or creates, with any missing parent folders) the store at
  // db_path. A file that is not a usable store is renamed aside to
  // "<db_path>.corrupt-<UTC time>" (with its -wal/-shm files), one log line
  // says where, and a fresh store starts. If even a fresh file cannot be
  // made, the store keeps values in memory only and says so in the log.
  // (The path is text so that scripts, which include this header, need no
  // <filesystem>; a std::filesystem::path converts.)
  explicit PrefStore(const std::string& db_path);
  PrefStore(const std::string& db_path, Options options);
  ~PrefStore();

  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // A getter returns def when the key is absent or holds another type
  // (get_int on a float key gives def, not a converted value).
  int get_int(std::string_view key, int def = 0) const;
  float get_float(std::string_view key, float def = 0.0f) const;
  std::string get_string(std::string_view key, std::string_view def = "") const;

  // A key holds one type at a time: a setter replaces whatever the key held.
  // A failed disk write is logged; the new value is still what reads return
  // and save() tries to store it again.
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);

  // True when the key holds a value of any type.
  bool has_key(std::string_view key) const;

  // Every key that holds a value, in no particular order.
  std::vector<std::string> keys() const;
  // Removes these keys, all in one commit (a crash keeps all or none of
  // them); absent keys are skipped. False (and a log line) when the disk
  // refused: the keys are then still there, in memory and on disk.
  bool remove(const std::vector<std::string>& keys);

  // The key's type and value, or nullopt when absent.
  std::optional<PrefValue> lookup(std::string_view key) const;

  // Save now: retries failed writes, moves everything into the main file and
  // flushes it to the device (fsync). Costs milliseconds; call it only where
  // a power loss must not lose the last writes.
  void save();

  // The full check of the file. Opening checks what it reads (the file's
  // header and layout, and every row as it loads them); this reads every
  // page. A damaged file is then moved aside as at opening, and a fresh
  // store takes every value of this run; one log line says so. Once a run:
  // later calls do nothing. The game runs it after its first frame.
  void check_integrity();

  // False when the store could not open any file and lives in memory only.
  bool persistent() const;
  // True while every value written so far is on disk: the store is
  // persistent and no failed write waits for save() to try it again.
  bool all_written() const;

  std::string path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
