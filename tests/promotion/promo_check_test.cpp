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

const std::string kFixtures = std::string(PR_TESTS_DIR) + "/fixtures/promotion";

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
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(PR_DRIVER_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PR_DRIVER_EXE, argv.data());
    _exit(127);
  }
  close(fds[1]);
  Outcome r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

Outcome check(const std::string& root, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"promo-check", "file:" + root, "--assets", kFixtures};
  args.insert(args.end(), more.begin(), more.end());
  return run(args);
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

struct CheckCase {
  const char* name;
  const char* root;
  int status;
  std::vector<std::string> lines;  // each must appear in the output
  int warnings;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PromoCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PromoCheck, ReportsWhatTheGameWouldDo) {
  const CheckCase& c = GetParam();
  const Outcome r = check(c.root);
  EXPECT_EQ(r.status, c.status) << r.out;
  for (const auto& l : c.lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "\n" << r.out;
  EXPECT_NE(r.out.find("\n" + std::to_string(c.warnings) +
                       (c.warnings == 1 ? " warning\n" : " warnings\n")),
            std::string::npos)
      << r.out;
}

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
                  0},
        CheckCase{
            "quirks that still complete",
            "quirky_root.plist",
            0,
            {"holds the entity reference &amp;", "icon 0 (file:not_a_picture.png) cannot be shown",
             "5000x5000 pixels exceeds the limit", "no IntCrossPromoFirst",
             "0 \"com.qelt.alpha&amp;beta\"  icon 1x1", "result: the chain completes"},
            3},
        CheckCase{"a boolean shifts the values",
                  "bool_root.plist",
                  1,
                  {"key \"Enabled\" has a <true/> value",
                   "\"Enabled\\n\\t<true/>\" = \"file:good_inter.plist\"",
                   "\"IconLinks\" = \"spare\"", "result: the chain ends early: MoreGame ERROR:"},
                  1},
        CheckCase{"an empty last value",
                  "empty_last_root.plist",
                  1,
                  {"the last value before </dict> is empty", "key \"Note\" has no value of its own",
                   "result: the chain ends early: Promotion root config cannot be read"},
                  2},
        CheckCase{"a duplicate key",
                  "duplicate_root.plist",
                  1,
                  {"duplicate key \"IconLinks\"", "result: the chain ends early"},
                  1},
        CheckCase{"a count that is not a number",
                  "count_root.plist",
                  1,
                  {"stored preference \"NumberOfMoreGamesVar\" = \"two\"",
                   "the entry count \"two\" is not a whole number"},
                  1},
        CheckCase{"a missing picture key",
                  "nopic_root.plist",
                  1,
                  {"missing key \"landIntImage0\"",
                   "result: the chain ends early: Promotion interstitial config has no key "
                   "\"landIntImage0\""},
                  1}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(PromoCheckDevice, LeavesOutAppsInstalledOnTheGivenDevice) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("pr-promo-check-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kFixtures + "/device_beta_installed.json", dir / "device.json");
  const Outcome r = check("good_root.plist", {"--device-root", dir.string()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(r.out, "\"com.qelt.beta\": installed on the device, left out"), 2u) << r.out;
  EXPECT_NE(r.out.find("more games (1 apps, 1 icons)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("custom interstitial (1 apps, 1 pictures"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

TEST(PromoCheckHttp, AnAddressThatFailsEndsEarly) {
  testsupport::HttpServer server;
  const Outcome r = run({"promo-check", server.url("/status/404")});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("download failed: HTTP 404"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("result: the chain ends early: InterstialHTTP 404"), std::string::npos)
      << r.out;
}

TEST(PromoCheckUsage, WrongWordsAreAUsageError) {
  EXPECT_EQ(run({"promo-check"}).status, 2);
  EXPECT_EQ(run({"promo-check", "a", "b"}).status, 2);
  EXPECT_EQ(run({"promo-check", "file:x", "--headless"}).status, 2);
  EXPECT_EQ(run({"promo-chek", "file:x"}).status, 2);
}

}  // namespace
