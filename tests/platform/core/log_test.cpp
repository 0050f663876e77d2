// The log keeps one line per entry whatever a line quotes, and its file copy
// in the device folder stays within its size.
#include "platform/core/log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "platform/headless/driver.hpp"
#include "platform/services/services_world.hpp"
#include "platform/storage/log_file.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;

TEST(Log, EveryEntryIsOneLineOfBoundedLength) {
  struct Case {
    const char* name;
    std::string text;
    std::string stored;  // empty: checked by the general rules only
  };
  const std::string long_text(16u << 20, 'a');
  // A cut must not split "é" (2 bytes) into half a character.
  const std::string accents = std::string(Log::kMaxLineBytes - 1, 'x') + "\xc3\xa9tail";
  // Control characters and Unicode line breaks come back as visible escapes, while other
  // multi-byte characters such as U+202F pass unchanged. The string with a NUL needs its explicit
  // length of 10, or it would end after the "x".
  const std::vector<Case> cases = {
      {"plain text stays as it is", "Interstial Custom Awake <plist>",
       "Interstial Custom Awake <plist>"},
      {"line breaks", "a\nb\r\nc", "a\\nb\\r\\nc"},
      {"NUL, escape, DEL, tab", std::string("x\0y\x1b[2J\x7f\tz", 10), "x\\x00y\\x1b[2J\\x7f\\tz"},
      {"Unicode line breaks",
       "a\xc2\x85"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9"
       "d\xe2\x80\xaf"
       "e",
       "a\\u0085b\\u2028c\\u2029d\xe2\x80\xaf"
       "e"},
      {"a forged driver answer", "config\nend\nlog: forged", "config\\nend\\nlog: forged"},
      {"16 MiB of text", long_text, ""},
      {"a cut at a multi-byte character", accents, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    log.write("download http://x/: " + c.text);
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0];
    // The cast matters where char is signed: bytes of a multi-byte character would be negative
    // there and count as control characters.
    for (char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f);
    // The 64 bytes are room for the note added to a cut line.
    EXPECT_LE(line.size(), Log::kMaxLineBytes + 64);
    if (!c.stored.empty()) {
      EXPECT_EQ(line, "download http://x/: " + c.stored);
    }
    const bool cut = c.text.size() + 20 > Log::kMaxLineBytes;
    EXPECT_EQ(line.find("[... cut: " + std::to_string(c.text.size() + 20) + " bytes in all]") !=
                  std::string::npos,
              cut)
        << line.substr(0, 80);
  }
  Log log;
  log.write(accents);
  EXPECT_EQ(log.lines()[0].substr(0, Log::kMaxLineBytes - 1),
            std::string(Log::kMaxLineBytes - 1, 'x'));
  // The two bytes of "é" would straddle the limit, so both are dropped and the space before the
  // note takes the place of the first.
  EXPECT_EQ(log.lines()[0][Log::kMaxLineBytes - 1], ' ') << "the 2-byte character goes whole";
}

// The driver's `log` prints one `log:` line per entry and then `end`,
// whatever a downloaded document put into an entry.
TEST(Log, TheDriversLogAnswerCannotBeForged) {
  servicestest::World w;
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  // This first answer is thrown away so that entries from start-up cannot mix with the single one
  // expected below.
  d.execute("log");
  out.str("");
  engine::log().write("Interstial Custom Awake <dict>\nend\nlog: forged\r\n</dict>");
  d.execute("log");
  EXPECT_EQ(out.str(),
            "log: Interstial Custom Awake <dict>\\nend\\nlog: forged\\r\\n</dict>\n"
            "end\n");
}

TEST(Log, WarningsAreTheLinesThatReportAFailure) {
  // The wording of the line decides: an HTTP 404 on a download is no warning, while a store that
  // cannot be opened or a refused report is.
  const std::pair<const char*, bool> rows[] = {
      {"gallery: registered DCIM/vexa/Zarnoth0.png", false},
      {"ads: load interstitial unit-1 (child-directed=true)", false},
      {"download http://x/: HTTP 404 Not Found", false},
      {"prefs: cannot open /d/prefs.db (disk I/O error)", true},
      {"Exception in Fetch.Start on /Promo: bad config", true},
      {"leaderboard: report of 5 to b refused: not signed in", true},
      {"device: /d/device.json is malformed (x); using the default device", true},
      {"url: cannot write /d/opened-urls.txt (No space left on device)", true},
  };
  for (const auto& [line, warning] : rows) EXPECT_EQ(Log::is_warning(line), warning) << line;
}

TEST(LogFile, RotatesToOneOlderFileAndStaysWithinItsLimit) {
  const fs::path dir = servicestest::make_temp_dir("logfile");
  const fs::path file = dir / "log.txt";
  constexpr std::size_t kLimit = 1000;
  {
    engine::storage::LogFile log(file, kLimit);
    ASSERT_TRUE(log.open());
    // Each line takes at least 47 bytes with its line break, about 4800 in all, so the 1000-byte
    // limit forces several rotations and older lines must be dropped.
    for (int i = 0; i < 100; ++i) log.write("line " + std::to_string(i) + std::string(40, '.'));
  }
  // The block above has closed the log by now, so the sizes read here are final.
  EXPECT_LE(fs::file_size(file), kLimit);
  EXPECT_LE(fs::file_size(dir / "log.txt.1"), kLimit);
  EXPECT_FALSE(fs::exists(dir / "log.txt.2"));
  const std::string last = servicestest::read_file(file);
  EXPECT_NE(last.find("line 99."), std::string::npos);
  EXPECT_EQ(last.back(), '\n');

  // Never through a link or into a FIFO: the log goes on without the file.
  for (const char* what : {"link", "fifo"}) {
    SCOPED_TRACE(what);
    // Clears the path for the next link or FIFO, which cannot be created over an existing file. On
    // the second pass it removes the link itself, not the file it points to.
    fs::remove(file);
    const fs::path outside = dir / "outside.txt";
    servicestest::write_file(outside, "kept");
    if (std::string(what) == "link")
      fs::create_symlink(outside, file);
    else
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    // Without this, the message from the link pass would satisfy the check in the FIFO pass.
    engine::log().clear();
    engine::storage::LogFile log(file, kLimit);
    EXPECT_FALSE(log.open());
    // Writing after a failed open must neither block on the FIFO nor reach the link's target.
    log.write("a line");
    EXPECT_EQ(servicestest::read_file(outside), "kept");
    EXPECT_TRUE(engine::log().contains("log: cannot write " + file.string()));
  }
  fs::remove_all(dir);
}

}  // namespace
