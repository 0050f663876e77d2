/*
 * Exercises PrefStore, a typed key-value store kept in an SQLite file, by working on real files in
 * a temporary directory made for each test. Results are read back through the store and often also
 * through a raw SQLite connection or the file's bytes, so the store is not its own only witness.
 * Trouble comes from overwritten bytes and misplaced paths, from a forked child killed with
 * SIGKILL, and from a shim VFS that makes chosen disk calls fail. The engine's log is part of what
 * is checked: tests drain it before an action and count the lines afterwards, so the place of each
 * drain matters. The shim's counters and switches are static and shared by the whole process, so a
 * test that arms a fault also heals it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/prefs/pref_store.hpp"

namespace {

namespace fs = std::filesystem;
using engine::PrefStore;
using engine::PrefValue;

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, not as
// an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are in the file before the
// next step opens it. The parent folder must exist.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on each run
// and a failure can be repeated.
std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Runs one SQL text on a raw connection; returns the rows' first column
// joined by '\n', or "error: ..." .
std::string raw_sql(const fs::path& db_path, const char* sql, bool no_checkpoint_on_close = false) {
  sqlite3* db = nullptr;
  // Creates the database when the path holds none, so a query on a wrong path reports a missing
  // table rather than a missing file.
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) {
    // The message belongs to the connection, so it is copied before the close. A failed open can
    // still hand back a handle that has to be closed.
    std::string e = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return e;
  }
  // Normally the last connection to close copies the write-ahead log into the main file and
  // deletes it. Turning that off leaves the rows in the -wal file for a test to find.
  if (no_checkpoint_on_close) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string out;
  char* err = nullptr;
  // A lambda without captures converts to the C callback type; the output string travels through
  // the void pointer instead.
  auto collect = [](void* o, int, char** vals, char**) {
    auto* s = static_cast<std::string*>(o);
    // The separator depends on the text so far, not on a row count: a first row holding an empty
    // string leaves no trace in the result.
    if (!s->empty()) *s += '\n';
    *s += vals[0] ? vals[0] : "NULL";
    // Any other value would make sqlite3_exec stop with SQLITE_ABORT.
    return 0;
  };
  // An error replaces the rows collected so far, so a caller never mistakes a partial result for a
  // full one.
  if (sqlite3_exec(db, sql, collect, &out, &err) != SQLITE_OK) {
    out = std::string("error: ") + (err ? err : "?");
    sqlite3_free(err);
  }
  sqlite3_close(db);
  return out;
}

// Lists what was moved aside in one folder, not looking into subfolders. Companions are left out,
// so a database moved together with its -wal and -shm counts once.
std::vector<fs::path> corrupt_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      out.push_back(e.path());
  }
  return out;
}

// Floats compare by bits so -0 and NaN round trips are checked exactly.
bool same(const PrefValue& a, const PrefValue& b) {
  // Comparing the held types first also makes the std::get<float>(b) below valid. Int 1 and float
  // 1 are different here.
  if (a.index() != b.index()) return false;
  // 0.0f and -0.0f differ in their sign bit and so do not match, though == would call them equal.
  // Two NaNs match whatever their payload bits.
  if (auto* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b)) ||
           (std::isnan(*f) && std::isnan(std::get<float>(b)));
  return a == b;
}

// For failure messages only: std::to_string prints six decimals, so a denormal float shows as
// 0.000000 and can look equal to zero.
std::string show(const std::optional<PrefValue>& v) {
  if (!v) return "absent";
  if (auto* i = std::get_if<int>(&*v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&*v)) return "float " + std::to_string(*f);
  return "text \"" + std::get<std::string>(*v) + "\"";
}

// Gives each test an empty directory and a position in the shared log, so neither files nor log
// lines of an earlier test count in the next one.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_ = dir_ / "prefs.db";
    log_mark_ = engine::log().lines().size();
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Returns the lines added since the last call and moves the mark past them, so calling it and
  // dropping the result discards old lines. It relies on the log only growing: a mark beyond the
  // end would give an invalid range.
  std::vector<std::string> new_log_lines() {
    const auto& lines = engine::log().lines();
    std::vector<std::string> out(lines.begin() + static_cast<std::ptrdiff_t>(log_mark_),
                                 lines.end());
    log_mark_ = lines.size();
    return out;
  }

  fs::path dir_;
  fs::path db_;
  size_t log_mark_ = 0;
};

TEST_F(PrefStoreTest, ValuesOfEachTypeRoundTripThroughTheFile) {
  using namespace std::string_literals;
  // The s suffix keeps embedded zero bytes: "nul\0key"s has 7 characters, where a plain literal
  // converted to a string would stop after "nul". The list also covers the empty key and the ends
  // of the int and float ranges.
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"coins", 15},
      {"min", std::numeric_limits<int>::min()},
      {"max", std::numeric_limits<int>::max()},
      {"zero", 0},
      {"soundValue", 0.75f},
      {"negzero", -0.0f},
      {"denorm", std::numeric_limits<float>::denorm_min()},
      {"fmax", std::numeric_limits<float>::max()},
      {"inf", -std::numeric_limits<float>::infinity()},
      {"nan", std::numeric_limits<float>::quiet_NaN()},
      {"InterstitialLink", "https://example.invalid/a?b=c&d"s},
      {"empty", ""s},
      {"unicode", "z\xC3\xBCrich \xE2\x9C\x93"s},
      {"quotes", "say \"hi\"\n\ttab"s},
      {"", 7},
      {"nul\0key"s, "nul\0value"s},
  };
  // None of these parent folders exists yet, so a persistent store here also shows that opening
  // creates them.
  const fs::path nested = dir_ / "Android" / "data" / "pkg" / "files" / "prefs.db";
  {
    PrefStore s(nested);
    ASSERT_TRUE(s.persistent());
    for (const auto& c : cases) {
      const std::string& key = c.first;
      // Picks the setter from the type held in the variant. The branches need if constexpr,
      // because a plain if would have to compile, for instance, set_int with a string.
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) s.set_int(key, v);
            if constexpr (std::is_same_v<T, float>) s.set_float(key, v);
            if constexpr (std::is_same_v<T, std::string>) s.set_string(key, v);
          },
          c.second);
    }
  }
  // The first store has been destroyed by now, so these values come from the file and not from its
  // memory.
  PrefStore s(nested);
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE("key \"" + key + "\"");
    auto got = s.lookup(key);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(same(*got, value)) << show(got) << " vs " << show(value);
  }
  EXPECT_TRUE(new_log_lines().empty());
  EXPECT_EQ(raw_sql(nested, "PRAGMA integrity_check"), "ok");
}

TEST_F(PrefStoreTest, GettersOfAnotherTypeAndAbsentKeysGiveTheDefault) {
  {
    PrefStore s(db_);
    s.set_int("i", 3);
    s.set_float("f", 2.5f);
    s.set_string("t", "x");
    s.set_int("removeAds", 1);
  }
  // Pass 0 reads what the block above stored and ends by swapping the types of "i" and "t". Its
  // store is destroyed at the end of the iteration, so pass 1 sees the swap through a fresh open.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "after reopen" : "after type changes");
    PrefStore s(db_);
    // Each key answers its own getter only.
    const bool original = pass == 0;  // pass 1 sees "i" as text and "t" as int
    EXPECT_EQ(s.get_int("i", -1), original ? 3 : -1);
    EXPECT_EQ(s.get_string("i", "d"), original ? "d" : "now text");
    // "i" is an int in pass 0 and text in pass 1, so the float getter gives the default both
    // times; an int is not converted.
    EXPECT_EQ(s.get_float("i", -1.0f), -1.0f);
    EXPECT_EQ(s.get_float("f", -1.0f), 2.5f);
    EXPECT_EQ(s.get_int("f", -1), -1);
    EXPECT_EQ(s.get_string("f", "d"), "d");
    EXPECT_EQ(s.get_string("t", "d"), original ? "x" : "d");
    EXPECT_EQ(s.get_int("t", -1), original ? -1 : 44);
    EXPECT_EQ(s.get_float("t", -1.0f), -1.0f);

    EXPECT_TRUE(s.has_key("removeAds"));
    // Keys are case-sensitive, in has_key as in the getters.
    EXPECT_FALSE(s.has_key("RemoveAds"));
    EXPECT_FALSE(s.has_key("removeads"));
    EXPECT_EQ(s.get_int("RemoveAds"), 0);
    EXPECT_EQ(s.get_int("missing", 5), 5);
    EXPECT_EQ(s.get_float("missing"), 0.0f);
    EXPECT_EQ(s.get_string("missing"), "");
    EXPECT_FALSE(s.lookup("missing").has_value());
    EXPECT_FALSE(s.has_key("missing"));

    if (pass == 0) {
      // Writing another type replaces the old value under the key. Were both kept, the int getter
      // would still find 3 in pass 1.
      s.set_string("i", "now text");
      s.set_int("t", 44);
      // Visible at once, before any reopen.
      EXPECT_EQ(s.get_int("t"), 44);
      EXPECT_FALSE(s.has_key("missing"));
    }
  }
  // The four rows are i, f, t and removeAds: a type change adds no second row, and asking for a
  // missing key does not create it.
  EXPECT_EQ(raw_sql(db_, "SELECT count(*) FROM prefs"), "4");
}

// Each case leaves something at the store's path that is not a usable store.
TEST_F(PrefStoreTest, UnusableFileIsMovedAsideKeptAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Checks that what was moved aside is what was there.
    std::function<void(const fs::path& db, const fs::path& moved)> kept;
  };
  const std::string garbage = random_bytes(8192, 1);
  const std::string garbage_wal = random_bytes(3000, 2);
  // Filled by the damaged-page case's make and read by its kept, which both capture it by
  // reference; make has to run first.
  std::string damaged;
  const std::vector<Case> cases = {
      {"garbage bytes with -wal and -shm",
       [&](const fs::path& db) {
         write_file(db, garbage);
         write_file(fs::path(db.string() + "-wal"), garbage_wal);
         write_file(fs::path(db.string() + "-shm"), "shm");
       },
       [&](const fs::path&, const fs::path& moved) {
         EXPECT_TRUE(read_file(moved) == garbage);
         EXPECT_TRUE(read_file(moved.string() + "-wal") == garbage_wal);
         // The -shm is SQLite's scratch index, rebuilt from the log; it
         // moves along but its bytes are not data.
         EXPECT_TRUE(fs::exists(moved.string() + "-shm"));
       }},
      {"foreign database whose rows are still in its log",
       [](const fs::path& db) {
         ASSERT_EQ(raw_sql(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE scores(v);"
                           "INSERT INTO scores VALUES(42);",
                           /*no_checkpoint_on_close=*/true),
                   "wal");
         ASSERT_TRUE(fs::exists(db.string() + "-wal"));
       },
       [](const fs::path&, const fs::path& moved) {
         // SQLite looks for the log under the database's own name plus "-wal". Finding 42
         // therefore shows that the log was moved too, under a name that matches the moved file.
         EXPECT_EQ(raw_sql(moved, "SELECT v FROM scores"), "42");
       }},
      {"table named prefs of another layout",
       [](const fs::path& db) {
         raw_sql(db, "CREATE TABLE prefs(k INTEGER, v INTEGER); INSERT INTO prefs VALUES(1, 2);");
       },
       [](const fs::path&, const fs::path& moved) {
         EXPECT_EQ(raw_sql(moved, "SELECT v FROM prefs"), "2");
       }},
      {"store with a damaged page",
       [&](const fs::path& db) {
         {
           PrefStore s(db);
           for (int i = 0; i < 300; ++i)
             s.set_string("key" + std::to_string(i), std::string(100, 'a' + i % 26));
           // Brings the rows into the main file, which is the file damaged below.
           s.save();
         }
         // 300 values of 100 bytes make at least 30000 bytes, so the file must reach well past the
         // page that is overwritten.
         ASSERT_GT(fs::file_size(db), 4u * 4096);
         std::string bytes = read_file(db);
         // Offset 8200 is 8 bytes into the third 4096-byte page, and the 2000 bytes end at 10200,
         // before the page does at 12288. The first page, with the file header, stays intact, so
         // the file still looks like a database.
         std::memset(bytes.data() + 2 * 4096 + 8, 0x5a, 2000);
         write_file(db, bytes);
         damaged = bytes;
       },
       [&](const fs::path&, const fs::path& moved) { EXPECT_TRUE(read_file(moved) == damaged); }},
      {"a folder in the file's place",
       [](const fs::path& db) {
         fs::create_directories(db);
         write_file(db / "inside", "x");
       },
       [](const fs::path&, const fs::path& moved) { EXPECT_EQ(read_file(moved / "inside"), "x"); }},
  };

  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.name);
    // A folder for each case lets corrupt_files count the moves of that case alone.
    const fs::path case_dir = dir_ / std::to_string(n);
    fs::create_directories(case_dir);
    const fs::path db = case_dir / "prefs.db";
    c.make(db);
    // Drops whatever make caused to be logged, so that the single line expected below can only
    // come from the open under test.
    new_log_lines();
    {
      PrefStore s(db);
      EXPECT_TRUE(s.persistent());
      // The damaged store held key1, so this also shows that the replacement starts without the
      // old rows.
      EXPECT_FALSE(s.has_key("key1"));
      s.set_int("coins", 30);
    }
    auto moved = corrupt_files(case_dir);
    ASSERT_EQ(moved.size(), 1u);
    auto lines = new_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(db.string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("moved it to " + moved[0].string()), std::string::npos) << lines[0];
    // Runs after the new store has closed and needs the moved path, since it compares what lies
    // there with what make left.
    c.kept(db, moved[0]);

    // The fresh store is a normal one: it persists and is not moved again.
    PrefStore again(db);
    EXPECT_EQ(again.get_int("coins"), 30);
    EXPECT_TRUE(new_log_lines().empty());
    EXPECT_EQ(corrupt_files(case_dir).size(), 1u);
  }
}

// --- kill test -------------------------------------------------------------

// The write stream of the kill test: write number `seq` goes to one of a few
// keys, with a type and value that encode seq, so any value found later names
// the write that produced it.
constexpr int kKillKeys = 7;
// Built with += : GCC 12 at -O2 and above flags `"k" + std::to_string(n)`
// with a false -Wrestrict.
std::string numbered(const char* prefix, long n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// Goes round the seven keys: seq 0 to 6 write k0 to k6, seq 7 is k0 again, and 10000 lands on k4.
std::string kill_key(uint32_t seq) { return numbered("k", seq % kKillKeys); }

// The type changes every seven writes, so each key gets another type each time it is written: k0
// takes an int at 0, a float at 7, text at 14 and an int again at 21.
void kill_write(PrefStore& s, uint32_t seq) {
  switch ((seq / kKillKeys) % 3) {
    case 0:
      s.set_int(kill_key(seq), static_cast<int>(seq));
      break;
    case 1:
      // The largest number used is 99 * 10000 + 999 = 990999, well below the limit.
      s.set_float(kill_key(seq), static_cast<float>(seq));  // seq < 2^24: exact
      break;
    default:
      // The tail makes the text length vary from write to write: seq 100 gives "v100:" followed by
      // three x.
      s.set_string(kill_key(seq), "v" + std::to_string(seq) + ":" + std::string(seq % 97, 'x'));
      break;
  }
}

// Reverses kill_write. For "v100:xxx" the colon is at index 4, so substr(1, 3) yields "100". An
// absent key gives -1, which no write uses.
long decode_seq(const std::optional<PrefValue>& v) {
  if (!v) return -1;
  if (auto* i = std::get_if<int>(&*v)) return *i;
  if (auto* f = std::get_if<float>(&*v)) return static_cast<long>(*f);
  const std::string& s = std::get<std::string>(*v);
  return std::stol(s.substr(1, s.find(':') - 1));
}

// Runs in the forked child and ends only by _exit or a signal, so the store's destructor never
// gets to tidy up. A number is reported after its write has returned, which is what makes it a
// promise the parent can check.
[[noreturn]] void kill_child(const fs::path& db, uint32_t first, int report_fd) {
  PrefStore s(db);
  // The 1000 writes stay inside the 10000 numbers set aside for the round, so no number is used by
  // two rounds.
  for (uint32_t seq = first; seq < first + 1000; ++seq) {
    kill_write(s, seq);
    // Four bytes are within PIPE_BUF, so a report is not split by the kill. _exit skips the exit
    // handlers and stream flushes the child inherited from the test process.
    if (::write(report_fd, &seq, sizeof seq) != sizeof seq) _exit(3);
    if (seq % 64 == 63) s.save();  // so some kills land inside a checkpoint
  }
  // Waits for the kill; returning would run the destructor and turn the crash into an ordinary
  // close.
  for (;;) pause();
}

// Collects n bytes across short reads. End of file and errors both give false, and the loop that
// drains the pipe relies on that to stop.
bool read_exact(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    // A signal that interrupts the read is no failure, so the read is tried again.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

TEST_F(PrefStoreTest, EveryReturnedWriteSurvivesSigkill) {
  // A new seed for each run varies the kill points; the trace prints it with a failure, though the
  // timing of the kill still differs between runs.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  constexpr int kRounds = 100;
  // Sequence number each key holds on disk, as found after the last round.
  std::map<std::string, long> on_disk;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint32_t first = static_cast<uint32_t>(round) * 10000;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      kill_child(db_, first, fds[1]);
    }
    // While the parent held a write end, the pipe would never report end of file and the drain
    // after the kill would block forever.
    close(fds[1]);
    // A failed assertion below must not leave the child running.
    struct Reaper {
      pid_t pid;
      int fd;
      ~Reaper() {
        if (pid > 0) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
        if (fd >= 0) close(fd);
      }
    } reaper{pid, fds[0]};

    // Kill after a random number of returned writes (0: during the open),
    // plus a random slice of the next write.
    const int target = std::uniform_int_distribution<int>(0, 250)(rng);
    std::vector<uint32_t> reported;
    uint32_t seq;
    while (static_cast<int>(reported.size()) < target && read_exact(fds[0], &seq, sizeof seq))
      reported.push_back(seq);
    ASSERT_EQ(static_cast<int>(reported.size()), target) << "child stopped early";
    // Up to 300 microseconds more let the kill land at varying points of the following writes, or
    // inside a save.
    usleep(std::uniform_int_distribution<useconds_t>(0, 300)(rng));
    kill(pid, SIGKILL);
    while (read_exact(fds[0], &seq, sizeof seq)) reported.push_back(seq);
    // Waiting here also ensures that the child is gone, with its file locks released, before the
    // database is opened again.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The process has been reaped and its number may be reused, so the destructor must not signal
    // it any more. It still closes the pipe.
    reaper.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

    // Expected per key: the last reported write to it, or else what it held
    // before this round; the one write under way at the kill may have landed too.
    std::map<std::string, long> expect = on_disk;
    for (uint32_t i = 0; i < reported.size(); ++i) {
      // The reports must be gapless, because the write under way is worked out from their count
      // alone.
      ASSERT_EQ(reported[i], first + i);
      expect[kill_key(reported[i])] = reported[i];
    }
    // With first 20000 and five reports, 20000 to 20004 are certain and 20005 is open: the kill
    // may have come before, during or just after that write, ahead of its report.
    const uint32_t in_flight = first + static_cast<uint32_t>(reported.size());

    // Asked on a raw connection before the store opens, so the answer is about what the kill left
    // behind.
    ASSERT_EQ(raw_sql(db_, "PRAGMA integrity_check"), "ok");
    new_log_lines();
    PrefStore s(db_);
    ASSERT_TRUE(new_log_lines().empty());
    for (int k = 0; k < kKillKeys; ++k) {
      const std::string key = numbered("k", k);
      const long got = decode_seq(s.lookup(key));
      const long want = expect.count(key) ? expect[key] : -1;
      // A difference is accepted for one key only, the one the unreported write went to, and only
      // if it holds exactly that write. An older value or a later number fails.
      if (got != want) {
        ASSERT_TRUE(kill_key(in_flight) == key && got == static_cast<long>(in_flight))
            << key << " holds write " << got << ", expected " << want;
      }
      // Records what was found, not what was expected: an unreported write that landed is the
      // baseline for the next round.
      on_disk[key] = got;
    }
  }
  EXPECT_TRUE(corrupt_files(dir_).empty());
}

// --- disk faults -----------------------------------------------------------

// A VFS over the default one whose xWrite fails for a window of calls. A
// failing call first writes half its bytes, like a device that dies mid-write.
struct FaultVfs {
  // SQLite keeps the pointer it is given at registration, so this object must live as long as the
  // process uses the VFS.
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_io_methods io{};
  // Counts xWrite calls on every file opened through this VFS and is never reset, so the failing
  // window is kept as absolute call numbers.
  static inline long writes = 0;
  // With a count of zero the window is empty, so nothing fails until arm is called.
  static inline long fail_from = std::numeric_limits<long>::max();
  static inline long fail_count = 0;
  // Start-up faults: every xRead fails with an I/O error; the log's index
  // (-shm) cannot be sized, as on a full disk.
  static inline bool fail_reads = false;
  static inline bool fail_index = false;

  // SQLite allocates one block per open file. This header sits at its front and the default VFS's
  // own file object follows directly behind; base has to be first, as SQLite treats the block as
  // an sqlite3_file.
  struct File {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* under(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

  // Counts from 1: after 10 writes, arm(2, 3) lets call 11 through, fails 12, 13 and 14, and lets
  // 15 through again.
  static void arm(long nth_write_from_now, long count) {
    fail_from = writes + nth_write_from_now;
    fail_count = count;
  }
  // An empty window is enough to stop write failures, so fail_from can keep its old value.
  static void heal() {
    fail_count = 0;
    fail_reads = fail_index = false;
  }

  // Counts the call before testing the window, which makes 1 in arm mean the very next write.
  static int write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    ++writes;
    sqlite3_file* r = under(f);
    if (writes >= fail_from && writes < fail_from + fail_count) {
      // The result of the half write does not matter, since the caller is told of a failure either
      // way. What matters is that the file may now hold torn data.
      r->pMethods->xWrite(r, buf, n / 2, off);
      return SQLITE_IOERR_WRITE;
    }
    return r->pMethods->xWrite(r, buf, n, off);
  }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    sqlite3_file* r = reinterpret_cast<File*>(f)->real();
    int rc = real->xOpen(real, name, r, flags, out);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Copying the null
    // state of the real file avoids closing one that was never opened.
    f->pMethods = r->pMethods ? &io : nullptr;
    return rc;
  }

  // Can be called by each test that needs the shim; only the first call registers it. It returns
  // void because the ASSERT at its end requires that.
  static void install() {
    if (real) return;
    real = sqlite3_vfs_find(nullptr);
    // Starting from a copy leaves deleting, access checks and the rest with the default VFS; only
    // opening is replaced.
    vfs = *real;
    vfs.zName = "prefs-fault";
    // Room for both objects in the block: the header and the real file behind it. Anything less
    // and the real VFS would write past the end.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = open;
    io.iVersion = 2;  // with shared memory (the log's index), without mmap
    io.xClose = [](sqlite3_file* f) { return under(f)->pMethods->xClose(under(f)); };
    io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      // The switch applies to every file of this VFS, so the main file and its log both become
      // unreadable.
      if (fail_reads) return SQLITE_IOERR_READ;
      return under(f)->pMethods->xRead(under(f), b, n, o);
    };
    io.xWrite = write;
    io.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
      return under(f)->pMethods->xTruncate(under(f), s);
    };
    io.xSync = [](sqlite3_file* f, int fl) { return under(f)->pMethods->xSync(under(f), fl); };
    io.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
      return under(f)->pMethods->xFileSize(under(f), s);
    };
    io.xLock = [](sqlite3_file* f, int l) { return under(f)->pMethods->xLock(under(f), l); };
    io.xUnlock = [](sqlite3_file* f, int l) { return under(f)->pMethods->xUnlock(under(f), l); };
    io.xCheckReservedLock = [](sqlite3_file* f, int* r) {
      return under(f)->pMethods->xCheckReservedLock(under(f), r);
    };
    io.xFileControl = [](sqlite3_file* f, int op, void* a) {
      return under(f)->pMethods->xFileControl(under(f), op, a);
    };
    io.xSectorSize = [](sqlite3_file* f) { return under(f)->pMethods->xSectorSize(under(f)); };
    io.xDeviceCharacteristics = [](sqlite3_file* f) {
      return under(f)->pMethods->xDeviceCharacteristics(under(f));
    };
    io.xShmMap = [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
      // Failing here, and not in xRead, leaves the main file readable while the shared index of
      // the log is unavailable.
      if (fail_index) return SQLITE_IOERR_SHMSIZE;
      return under(f)->pMethods->xShmMap(under(f), pg, sz, ext, p);
    };
    io.xShmLock = [](sqlite3_file* f, int off, int n, int fl) {
      return under(f)->pMethods->xShmLock(under(f), off, n, fl);
    };
    io.xShmBarrier = [](sqlite3_file* f) { under(f)->pMethods->xShmBarrier(under(f)); };
    io.xShmUnmap = [](sqlite3_file* f, int del) {
      return under(f)->pMethods->xShmUnmap(under(f), del);
    };
    // The 0 keeps it from becoming the default, so raw_sql and stores opened without the vfs
    // option are untouched by the faults.
    ASSERT_EQ(sqlite3_vfs_register(&vfs, 0), SQLITE_OK);
  }
};

TEST_F(PrefStoreTest, FailedDiskWritesAreLoggedAndTheStoreStaysWhole) {
  FaultVfs::install();
  struct Case {
    long nth;          // first failing xWrite, counted from the arming
    long count;        // how many xWrite calls in a row fail
    bool during_save;  // arm just before save() instead of before the writes
  };
  // The early positions strike different writes within a commit, {2, 3} fails three in a row, and
  // 1000 stands for a disk that stays broken through the whole loop.
  const Case cases[] = {{1, 1, false}, {2, 1, false},    {3, 1, false}, {5, 1, false},
                        {2, 3, false}, {1, 1000, false}, {1, 1, true},  {2, 1, true}};

  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE("case " + std::to_string(n));
    const fs::path db = dir_ / ("fault" + std::to_string(n) + ".db");
    // What the store should hold, including values whose disk write failed; memory and file are
    // both compared with it.
    std::map<std::string, PrefValue> model;
    {
      PrefStore s(db, {.vfs = "prefs-fault"});
      ASSERT_TRUE(s.persistent());
      s.set_int("before", 1);
      model["before"] = 1;
      new_log_lines();
      if (!c.during_save) FaultVfs::arm(c.nth, c.count);

      int failed_writes = 0;
      for (int i = 0; i < 16; ++i) {
        const std::string key = numbered("k", i);
        if (i % 2) {
          s.set_string(key, "text" + std::to_string(i));
          model[key] = "text" + std::to_string(i);
        } else {
          s.set_int(key, i);
          model[key] = i;
        }
        // A failed disk write must not lose the value for the running program, so the read has to
        // succeed even inside the fault window.
        EXPECT_TRUE(same(*s.lookup(key), model[key]));
        // Drained after each write, so a logged failure can be tied to the key just set.
        for (const auto& line : new_log_lines()) {
          ++failed_writes;
          EXPECT_NE(line.find("key \"" + key + "\""), std::string::npos) << line;
          EXPECT_NE(line.find("disk I/O error"), std::string::npos) << line;
        }
      }
      if (c.during_save) {
        EXPECT_EQ(failed_writes, 0);
        FaultVfs::arm(c.nth, c.count);
        s.save();
        auto lines = new_log_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("save of " + db.string() + " failed"), std::string::npos)
            << lines[0];
      } else {
        // Where within the loop the fault strikes depends on how many xWrite calls a set needs, so
        // only the number of failures is fixed, not the key.
        EXPECT_GE(failed_writes, 1);
        if (c.count == 1) {
          EXPECT_EQ(failed_writes, 1) << "a single fault must not stick";
        }
      }
      // The disk must work again before the save, which is expected to bring the missed writes to
      // the file without a log line.
      FaultVfs::heal();
      // Retries what failed and makes everything durable.
      s.save();
      EXPECT_TRUE(new_log_lines().empty());
      // Read on a separate connection while the store is open: 17 rows, "before" and the sixteen k
      // keys.
      EXPECT_EQ(raw_sql(db, "SELECT count(*) FROM prefs"), std::to_string(model.size()));
      for (const auto& [key, value] : model) EXPECT_TRUE(same(*s.lookup(key), value)) << key;
    }
    EXPECT_EQ(raw_sql(db, "PRAGMA integrity_check"), "ok");
    // Opened through the default VFS, so these values come from the file with no shim and no
    // earlier memory involved.
    PrefStore reopened(db);
    EXPECT_TRUE(new_log_lines().empty());
    for (const auto& [key, value] : model) {
      auto got = reopened.lookup(key);
      ASSERT_TRUE(got.has_value()) << key;
      EXPECT_TRUE(same(*got, value)) << key << ": " << show(got);
    }
  }
  EXPECT_TRUE(corrupt_files(dir_).empty());
}

// A disk fault while opening says nothing about the file: it stays where it
// is, this run goes on from what could be read, and the next start opens it.
TEST_F(PrefStoreTest, DiskFaultsAtStartUpLeaveTheStoreInPlace) {
  FaultVfs::install();
  struct Case {
    const char* name;
    // Points at the static switch, so the loop can set either fault in the same way. heal clears
    // both.
    bool* fault;
    int values_read;  // of the two stored
  };
  const Case cases[] = {{"every read fails (I/O error)", &FaultVfs::fail_reads, 0},
                        {"the log's index cannot grow (full disk)", &FaultVfs::fail_index, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first five characters give the two cases different files, "every.db" and "the l.db".
    const fs::path db = dir_ / (std::string(c.name).substr(0, 5) + ".db");
    {
      PrefStore s(db);
      s.set_int("coins", 45);
      s.set_string("levels", "1,2,3");
    }
    // Taken after the store has closed, so it is the settled file that the faulty start must leave
    // unchanged.
    const std::string bytes = read_file(db);
    new_log_lines();
    {
      *c.fault = true;
      PrefStore s(db, {.vfs = "prefs-fault"});
      // The fault covers the open alone. The store still has to stay non-persistent for the rest
      // of the run, even though the disk works again.
      FaultVfs::heal();
      EXPECT_FALSE(s.persistent());
      EXPECT_EQ(s.get_int("coins", -1), c.values_read ? 45 : -1);
      EXPECT_EQ(s.has_key("levels"), c.values_read == 2);
      auto lines = new_log_lines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("left as it is"), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(std::to_string(c.values_read) + " values read"), std::string::npos)
          << lines[0];
      // The next open finds 45, which shows that this 60 never reached the file.
      s.set_int("coins", 60);  // kept in memory only
      EXPECT_EQ(s.get_int("coins"), 60);
    }
    EXPECT_TRUE(corrupt_files(dir_).empty());
    EXPECT_TRUE(read_file(db) == bytes) << "the file must be left as it was";
    PrefStore next(db);
    EXPECT_TRUE(next.persistent());
    EXPECT_EQ(next.get_int("coins"), 45);
    EXPECT_EQ(next.get_string("levels"), "1,2,3");
    EXPECT_TRUE(new_log_lines().empty());
  }
}

// The store's own paths are never followed as links, and what sits at a
// companion's path (-wal, -shm) never gets a good store moved aside.
TEST_F(PrefStoreTest, LinksAndStrayCompanionsAreRefusedWithoutMovingTheStore) {
  struct Case {
    const char* name;
    const char* suffix;  // the path that is replaced
    bool link;           // by a link to a file outside, else by a folder
    // 0 when the main file itself is refused, 1 when only a companion is: the stored value can
    // then still be read.
    int values_read;
  };
  const Case cases[] = {{"prefs.db is a link", "", true, 0},
                        {"prefs.db-wal is a link", "-wal", true, 1},
                        {"prefs.db-shm is a link", "-shm", true, 1},
                        {"prefs.db-wal is a folder", "-wal", false, 1}};
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.name);
    const fs::path case_dir = dir_ / std::to_string(n);
    const fs::path db = case_dir / "prefs.db";
    const fs::path outside = dir_ / ("outside" + std::to_string(n));
    fs::create_directories(case_dir);
    {
      PrefStore s(db);
      s.set_int("coins", 45);
    }
    // An empty suffix means the main file itself is replaced.
    const fs::path replaced = db.string() + c.suffix;
    if (c.link) {
      if (*c.suffix == '\0')
        fs::rename(db, outside);  // the link leads to the player's store
      else
        write_file(outside, "not ours");
      // Clears the path for the link. After the rename above nothing is there, and fs::remove
      // accepts that without an error.
      fs::remove(replaced);
      fs::create_symlink(outside, replaced);
    } else {
      // The inner folder keeps the stray folder from being empty, so a plain delete could not
      // remove it, and its survival is checked at the end.
      fs::create_directories(replaced / "inside");
    }
    const std::string outside_bytes = c.link ? read_file(outside) : std::string();
    new_log_lines();
    {
      PrefStore s(db);
      EXPECT_FALSE(s.persistent());
      EXPECT_EQ(s.get_int("coins", -1), c.values_read ? 45 : -1);
      // Gives the store something to write, so that the comparison with outside_bytes below can
      // catch a write going through the link.
      s.set_int("coins", 99);
      auto lines = new_log_lines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(replaced.filename().string() + " is a"), std::string::npos)
          << lines[0];
    }
    EXPECT_TRUE(corrupt_files(case_dir).empty());
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(replaced));
      EXPECT_TRUE(read_file(outside) == outside_bytes) << "written through the link";
      // SQLite puts a log beside the file a link leads to, so a -wal here would mean the store had
      // been opened through the link.
      EXPECT_FALSE(fs::exists(outside.string() + "-wal"));
    } else {
      EXPECT_TRUE(fs::is_directory(replaced / "inside"));
    }
  }
}

}  // namespace

namespace {

// Removing keys: gone from reads and from the file in one commit; a disk
// that refuses the commit keeps every one of them, in memory and on disk.
TEST_F(PrefStoreTest, RemovedKeysAreGoneTogetherOrNotAtAll) {
  FaultVfs::install();
  {
    PrefStore s(db_, {.vfs = "prefs-fault"});
    for (const char* k : {"coins", "hints", "1", "2", "music"}) s.set_int(k, 1);
    std::vector<std::string> keys = s.keys();
    // Sorted so that the comparison does not depend on the order in which keys() returns them.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "coins", "hints", "music"}));
    new_log_lines();
    // A window of 1000 outlasts the removal, so a retry inside it cannot succeed by chance.
    FaultVfs::arm(1, 1000);
    EXPECT_FALSE(s.remove({"coins", "hints", "2"}));
    FaultVfs::heal();
    const auto lines = new_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("removing 3 keys"), std::string::npos) << lines[0];
    // The raw connection sees what is committed: all five rows, not a file with some of the three
    // gone.
    EXPECT_EQ(raw_sql(db_, "SELECT count(*) FROM prefs"), "5");
    EXPECT_TRUE(s.has_key("coins"));
    // The same keys go through once the disk works, and a key that does not exist does not make
    // the removal fail.
    EXPECT_TRUE(s.remove({"coins", "hints", "2", "absent"}));
    EXPECT_FALSE(s.has_key("coins"));
    EXPECT_TRUE(s.has_key("music"));
  }
  PrefStore reopened(db_);
  EXPECT_EQ(reopened.keys().size(), 2u);
  EXPECT_FALSE(reopened.has_key("hints"));
  EXPECT_EQ(reopened.get_int("1"), 1);
  EXPECT_EQ(raw_sql(db_, "PRAGMA integrity_check"), "ok");
}

// Opening checks what it reads; damage it does not read (here the file's
// free list) waits for the full check, which then keeps the damaged file
// aside as found and every value of the run in a fresh store.
TEST_F(PrefStoreTest, DamageOnlyTheFullCheckSeesIsSetAsideWithNothingReadableLost) {
  std::vector<std::string> removed;
  {
    PrefStore s(db_);
    for (int i = 0; i < 300; ++i)
      s.set_string(numbered("key", i), std::string(100, static_cast<char>('a' + i % 26)));
    // Removing 250 of the 300 rows frees whole pages, which SQLite puts on its free list; that
    // list is what gets damaged.
    for (int i = 50; i < 300; ++i) removed.push_back(numbered("key", i));
    ASSERT_TRUE(s.remove(removed));
    // The bytes are edited in the main file, so the rows and the free list must have reached it.
    s.save();
  }
  std::string bytes = read_file(db_);
  // SQLite stores the numbers in its file format big-endian. Going through unsigned char stops
  // bytes above 0x7f from being sign-extended.
  const auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  const uint32_t trunk = be32(32);  // the first page of the free list
  // Zero would mean an empty free list, and page 1 holds the file header, so a usable value is at
  // least 2.
  ASSERT_GT(trunk, 1u);
  // Pages are numbered from 1, so page 9 would start at 8 * 4096 = 32768. Only the list's own
  // fields are hit and the pages with the 50 remaining rows stay whole.
  std::memset(bytes.data() + (trunk - 1) * 4096, 0x5a, 8);  // its next page and its count
  write_file(db_, bytes);
  new_log_lines();

  {
    PrefStore s(db_);
    // The open must stay silent; otherwise the find below could not be credited to
    // check_integrity.
    EXPECT_TRUE(new_log_lines().empty());
    EXPECT_EQ(s.keys().size(), 50u);
    s.check_integrity();
    const auto moved = corrupt_files(dir_);
    ASSERT_EQ(moved.size(), 1u);
    // The moved file must equal the damaged bytes exactly, so neither the open nor the check may
    // have written to it first.
    EXPECT_TRUE(read_file(moved[0]) == bytes);
    const auto lines = new_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("moved it to " + moved[0].string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("this run's 50 values"), std::string::npos) << lines[0];
    EXPECT_TRUE(s.persistent());
    s.set_int("coins", 7);
    s.check_integrity();  // once a run
    EXPECT_TRUE(new_log_lines().empty());
  }
  // A new store object may run its own check, and a silent one shows that the replacement file is
  // sound.
  PrefStore again(db_);
  again.check_integrity();
  EXPECT_TRUE(new_log_lines().empty());
  // The 50 values carried over plus "coins", which was set after the replacement.
  EXPECT_EQ(again.keys().size(), 51u);
  // 7 % 26 is 7, and the eighth letter is h.
  EXPECT_EQ(again.get_string("key7"), std::string(100, 'h'));
  EXPECT_EQ(again.get_int("coins"), 7);
  EXPECT_EQ(corrupt_files(dir_).size(), 1u);
}

// The first save of a store made in this run syncs less, but leaves the
// same thing: the main file alone holds every value.
TEST_F(PrefStoreTest, TheFirstSaveOfANewStoreLeavesEveryValueInTheMainFile) {
  PrefStore s(db_);
  s.set_int("firstStart", 1);
  s.set_string("name", "Ada");
  s.save();
  s.set_float("volumeMusic", 0.5f);  // after the first save: the usual checkpoint
  s.save();
  const fs::path alone = dir_ / "alone.db";
  // Copies the main file without its -wal while the store is still open. A value that lived only
  // in the log would be missing from the copy, and the count would fall below 3.
  fs::copy_file(db_, alone);
  EXPECT_EQ(raw_sql(alone, "SELECT count(*) FROM prefs"), "3");
  EXPECT_EQ(raw_sql(alone, "SELECT value FROM prefs WHERE key = 'name'"), "Ada");
  EXPECT_EQ(raw_sql(alone, "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(new_log_lines().empty());
}

}  // namespace
