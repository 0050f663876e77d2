// `pocket-riddles promo-check` on good and broken configs: its exit status
// and the lines a config writer relies on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.hpp"

namespace {

// PR_TESTS_DIR comes from the build. The folder serves both as the assets folder and as the base
// for plain paths on disk.
const std::string kFixtures = std::string(PR_TESTS_DIR) + "/fixtures/promotion";

// A status of -1 means there was no exit code, because the pipe could not be made or the program
// did not exit normally. Real exit codes lie between 0 and 255, so it cannot be mistaken for one.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs the program with `args` (no shell), stdout and stderr together.
Outcome run(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Both streams share one pipe, so a check can look for a line without knowing which stream
    // carried it.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // The vector holds pointers into args, which stays alive until execv replaces the process. The
    // list starts with the program's own path and must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(PR_DRIVER_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PR_DRIVER_EXE, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 differs from the 0, 1 and 2 the tests expect.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or the read loop would never see the end of
  // the output.
  close(fds[1]);
  Outcome r;
  char buf[4096];
  // The output is drained before waiting for the child. A child that filled the pipe would
  // otherwise block on writing while the parent blocked on waiting.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The root is given as a file: address, resolved in the fixtures folder. Extra options go after
// the fixed ones.
Outcome check(const std::string& root, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"promo-check", "file:" + root, "--assets", kFixtures};
  args.insert(args.end(), more.begin(), more.end());
  return run(args);
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one character on, so overlapping matches count too.
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The exit status and the failure count are separate expectations, since a config can have
// failures and still complete.
struct CheckCase {
  const char* name;
  const char* root;
  int status;
  std::vector<std::string> lines;  // each must appear in the output
  int failures, warnings;
};

// The summary's "N failures" / "N warnings" line, counted apart.
std::string tally(int n, const char* one, const char* many) {
  // The line breaks on both sides make the match cover a whole line: a tally of 2 is not found
  // inside "12 failures".
  return "\n" + std::to_string(n) + " " + (n == 1 ? one : many) + "\n";
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PromoCheck : public ::testing::TestWithParam<CheckCase> {};

// The checks do not stop at the first mismatch, and each prints the full output, so one run shows
// everything that differs.
TEST_P(PromoCheck, ReportsWhatTheGameWouldDo) {
  const CheckCase& c = GetParam();
  const Outcome r = check(c.root);
  EXPECT_EQ(r.status, c.status) << r.out;
  for (const auto& l : c.lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "\n" << r.out;
  EXPECT_NE(r.out.find(tally(c.failures, "failure", "failures")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(tally(c.warnings, "warning", "warnings")), std::string::npos) << r.out;
}

// The status follows the chain, not the tally: the quirky config has two failures but exits 0
// because the chain completes. In the boolean row, the Enabled key takes the interstitial address
// and each later value moves up one. IconLinks is left with "spare", which is refused at step 2 as
// not being an absolute address, so the exit status is 1.
INSTANTIATE_TEST_SUITE_P(
    Configs, PromoCheck,
    ::testing::Values(
        CheckCase{"good",
                  "good_root.plist",
                  0,
                  {"stored preference \"InterstitialLink\" = \"file:good_inter.plist\"",
                   "stored preference \"NumberOfMoreGamesVar\" = \"2\"",
                   "entry 1 \"com.qelt.beta\": promoted", "[3] icon 0  file:icon_a.png",
                   "picture 16x16", "[7] interstitial picture 1  file:land_b.png", "picture 32x18",
                   "result: the chain completes", "0 \"com.qelt.alpha\"  icon 16x16",
                   "1 \"com.qelt.beta\"  picture 32x18", "more-games menu icon released: yes",
                   "(CPF): yes, rotation repeats (Repeat): yes"},
                  0,
                  0},
        CheckCase{
            "quirks that still complete",
            "quirky_root.plist",
            0,
            {"warning: more-games config: key \"Game0\" holds the entity reference &amp;",
             "failure: icon 0 (file:not_a_picture.png) cannot be shown: not a PNG or JPEG image",
             "failure: interstitial picture 0 (file:huge.png) cannot be shown: 5000x5000 pixels "
             "exceeds the limit",
             "no IntCrossPromoFirst", "0 \"com.qelt.alpha&amp;beta\"  icon 1x1",
             "result: the chain completes"},
            2,
            1},
        CheckCase{
            "a boolean shifts the values",
            "bool_root.plist",
            1,
            {"key \"Enabled\" has a <true/> value",
             "\"Enabled\\n\\t<true/>\" = \"file:good_inter.plist\"", "\"IconLinks\" = \"spare\"",
             "result: the chain ends at [2] more-games config: refused: not an absolute "
             "address"},
            1,
            1},
        CheckCase{"an empty last value",
                  "empty_last_root.plist",
                  1,
                  {"the last value before </dict> is empty", "key \"Note\" has no value of its own",
                   "failure: the chain ends at [1] root config: the reader cannot pair this "
                   "config: the key \"Note\" (key 3) has no value"},
                  1,
                  2},
        CheckCase{"a duplicate key",
                  "duplicate_root.plist",
                  1,
                  {"duplicate key \"IconLinks\"",
                   "result: the chain ends at [1] root config: the reader cannot pair this config: "
                   "the key \"IconLinks\" appears twice"},
                  1,
                  1},
        CheckCase{"a count that is not a number",
                  "count_root.plist",
                  1,
                  {"stored preference \"NumberOfMoreGamesVar\" = \"two\"",
                   "result: the chain ends at [2] more-games config: the entry count \"two\" is "
                   "not a whole number"},
                  1,
                  0},
        CheckCase{"a missing picture key",
                  "nopic_root.plist",
                  1,
                  {"result: the chain ends at [5] interstitial config: missing key "
                   "\"landIntImage0\"\n"},
                  1,
                  0}),
    [](const auto& info) {
      // These names follow the same GoogleTest limits as in any parameterised suite: letters,
      // digits and underscores, with no two alike.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(PromoCheckDevice, LeavesOutAppsInstalledOnTheGivenDevice) {
  // The process id keeps test processes running side by side out of each other's folder. Leftovers
  // under a reused id are removed first.
  const auto dir =
      std::filesystem::temp_directory_path() / ("pr-promo-check-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The fixture is renamed because the installed packages are read from device.json in the device
  // root.
  std::filesystem::copy_file(kFixtures + "/device_beta_installed.json", dir / "device.json");
  const Outcome r = check("good_root.plist", {"--device-root", dir.string()});
  EXPECT_EQ(r.status, 0) << r.out;
  // The package is listed in both the more-games and the interstitial config, so it must be left
  // out twice. Each list then keeps one of its two apps, and the chain still completes with status
  // 0.
  EXPECT_EQ(count(r.out, "\"com.qelt.beta\": installed on the device, left out"), 2u) << r.out;
  EXPECT_NE(r.out.find("more games (1 apps, 1 icons)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("custom interstitial (1 apps, 1 pictures"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

// The loopback server answers this path with the status named in it, so the very first download
// fails and the chain ends at step 1.
TEST(PromoCheckHttp, AnAddressThatFailsEndsEarly) {
  testsupport::HttpServer server;
  const Outcome r = run({"promo-check", server.url("/status/404")});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("download failed: HTTP 404"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("result: the chain ends at [1] root config: HTTP 404"), std::string::npos)
      << r.out;
  // The text spans the tally and the list beneath it, which proves that the one failure counted is
  // this one.
  EXPECT_NE(r.out.find("\n1 failure\n  failure: the chain ends at [1] root config: HTTP 404"),
            std::string::npos)
      << r.out;
}

// A path on disk is served as a bundled file: the file: addresses in it
// resolve beside it, and a file that is not there fails as a bundled one would.
TEST(PromoCheckLocalFile, APathIsServedAsIfBundled) {
  // There is no --assets option here, so the config's own folder has to supply the files it names.
  const Outcome good = run({"promo-check", kFixtures + "/good_root.plist"});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_NE(good.out.find("serving " + kFixtures +
                          "/good_root.plist as the bundled file file:good_root.plist"),
            std::string::npos)
      << good.out;
  EXPECT_NE(good.out.find("result: the chain completes"), std::string::npos) << good.out;

  // The folder exists but the file does not, so this is a failed chain with status 1 and not a
  // usage error.
  const Outcome missing = run({"promo-check", kFixtures + "/no_such_root.plist"});
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("result: the chain ends at [1] root config: file not found in the "
                             "assets folder: no_such_root.plist"),
            std::string::npos)
      << missing.out;

  // A path outside the given assets folder cannot be served as bundled. That is refused with
  // status 2, as is a path whose folder does not exist.
  const Outcome outside = run(
      {"promo-check", kFixtures + "/good_root.plist", "--assets", PR_TESTS_DIR "/fixtures/ads"});
  EXPECT_EQ(outside.status, 2) << outside.out;
  EXPECT_EQ(run({"promo-check", "/no/such/folder/root.plist"}).status, 2);
}

// In turn: no address, two addresses, an option the command does not take, and a misspelt command.
// Status 2 keeps these apart from a config whose chain ends early, which gives 1.
TEST(PromoCheckUsage, WrongWordsAreAUsageError) {
  EXPECT_EQ(run({"promo-check"}).status, 2);
  EXPECT_EQ(run({"promo-check", "a", "b"}).status, 2);
  EXPECT_EQ(run({"promo-check", "file:x", "--headless"}).status, 2);
  EXPECT_EQ(run({"promo-chek", "file:x"}).status, 2);
}

}  // namespace
