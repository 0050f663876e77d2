/*
 * Runs the simulated phone's services inside throwaway worlds: device settings, sandbox paths,
 * leaderboard, opening of addresses, and on-screen notes. Most tests build a World from an
 * optional device.json text, act on the services it owns, then check both the state and the lines
 * in the log. The log is shared by the whole process, so it is cleared before each fixture test,
 * and again inside loops that count lines per case. Time moves when a test calls advance or
 * frames, so delayed answers are checked without real waiting. The opener tests also start a small
 * shell script as a real process and must reap it before reading what it wrote.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/services/device.hpp"
#include "platform/services/leaderboard.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/urls.hpp"
#include "platform/services/user_folders.hpp"
#include "platform/services/every_service.hpp"
#include "platform/services/services_world.hpp"

namespace {

using engine::Orientation;
using servicestest::World;
namespace fs = std::filesystem;

class DeviceTest : public ::testing::Test {
 protected:
  // The log outlives a single test, and several tests below demand that it is empty or holds an
  // exact number of lines. Lines left by an earlier test would break those counts.
  void SetUp() override { engine::log().clear(); }
};

// --- device.json ----------------------------------------------------------------------

TEST_F(DeviceTest, AMissingFileMeansTheDefaultDevice) {
  // World gets no text here, which stands for a device without a settings file. That is a normal
  // state: the defaults apply and, unlike with a malformed file, nothing is logged.
  World w;
  const auto& cfg = w.services().device().config();
  ASSERT_EQ(cfg.packages.size(), 1u);
  EXPECT_EQ(cfg.packages[0].name, w.services().sandbox().package());
  EXPECT_TRUE(cfg.packages[0].launcher);
  EXPECT_TRUE(cfg.fill(engine::AdKind::Banner));
  EXPECT_TRUE(cfg.fill(engine::AdKind::Interstitial));
  EXPECT_TRUE(cfg.fill(engine::AdKind::Rewarded));
  EXPECT_EQ(w.engine().screen().width, 1280);
  EXPECT_EQ(w.engine().screen().height, 720);
  EXPECT_TRUE(engine::log().lines().empty());
}

TEST_F(DeviceTest, EverySettingIsRead) {
  // Each value here is chosen to differ from what the default device is known to have where that
  // is checked above, so a setting that was skipped would show. A package may be an object or a
  // bare string; the bare form counts as having a launcher entry.
  World w(R"({
    "screen": {"width": 720, "height": 1280, "orientation": "portrait-upside-down"},
    "packages": [{"name": "com.a", "launcher": false}, "com.b"],
    "ads": {"fill": {"banner": false, "interstitial": true, "rewarded": false},
            "load_delay": 2.5, "failure_message": "Network Error", "video_seconds": 7,
            "reward_type": "Coins", "reward_amount": 15},
    "leaderboard": {"account": "Kid", "sign_in": false, "delay": 1.25}
  })");
  const auto& cfg = w.services().device().config();
  ASSERT_EQ(cfg.packages.size(), 2u);
  EXPECT_EQ(cfg.packages[0].name, "com.a");
  EXPECT_FALSE(cfg.packages[0].launcher);
  EXPECT_EQ(cfg.packages[1].name, "com.b");
  EXPECT_TRUE(cfg.packages[1].launcher);
  EXPECT_FALSE(w.services().device().is_installed(w.services().sandbox().package()))
      << "a package list replaces the default one";
  EXPECT_FALSE(cfg.fill(engine::AdKind::Banner));
  EXPECT_TRUE(cfg.fill(engine::AdKind::Interstitial));
  EXPECT_FALSE(cfg.fill(engine::AdKind::Rewarded));
  EXPECT_DOUBLE_EQ(cfg.ads.load_delay, 2.5);
  EXPECT_EQ(cfg.ads.failure_message, "Network Error");
  EXPECT_DOUBLE_EQ(cfg.ads.video_seconds, 7);
  EXPECT_EQ(cfg.ads.reward_type, "Coins");
  EXPECT_DOUBLE_EQ(cfg.ads.reward_amount, 15);
  EXPECT_EQ(cfg.leaderboard.account, "Kid");
  EXPECT_FALSE(cfg.leaderboard.sign_in_succeeds);
  EXPECT_DOUBLE_EQ(cfg.leaderboard.sign_in_delay, 1.25);
  EXPECT_EQ(w.engine().screen().width, 720);
  EXPECT_EQ(w.engine().screen().height, 1280);
  EXPECT_EQ(w.engine().screen().orientation, Orientation::PortraitUpsideDown);
  EXPECT_TRUE(engine::log().lines().empty());
}

TEST_F(DeviceTest, AScreenWithoutOrientationTakesItFromItsShape) {
  // The width 600 is less than the height 1024, so the upright orientation follows without being
  // named.
  World w(R"({"screen": {"width": 600, "height": 1024}})");
  EXPECT_EQ(w.engine().screen().orientation, Orientation::Portrait);
}

TEST_F(DeviceTest, AMalformedFileLogsOneLineAndMeansTheDefaults) {
  // Each text breaks one rule: broken syntax, a top level that is not an object, a misspelt or
  // unknown key, a wrong type, a number out of range, or an empty, missing or repeated package
  // name. The misspelt "heigth" is deliberate. It follows a valid width of 720, so the check for
  // 1280 below proves that the good half was dropped with the bad.
  const char* cases[] = {
      "{",
      "",
      "[]",
      R"({"screen": {"width": 720, "heigth": 1280}})",
      R"({"ads": {"load_delay": "soon"}})",
      R"({"ads": {"load_delay": -1}})",
      R"({"ads": {"video_seconds": 1e9}})",
      R"({"ads": {"fill": {"banner": 1}}})",
      R"({"packages": "com.a"})",
      R"({"packages": [{"launcher": true}]})",
      R"({"packages": ["com.a", "com.a"]})",
      R"({"packages": [""]})",
      R"({"screen": {"width": 0, "height": 720}})",
      R"({"screen": {"orientation": "sideways"}})",
      R"({"leaderboard": {"sign_in": "yes"}})",
      R"({"unknown": 1})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // Cleared per case, before the World is built, because reading the settings is part of the
    // construction and logs the fault there.
    engine::log().clear();
    // A valid part before the fault must not survive either.
    World w{std::string(text)};
    // Exactly one catches both a silent fallback and a reader that reports the same fault twice.
    EXPECT_EQ(servicestest::count_log_lines_containing("device: "), 1);
    EXPECT_EQ(servicestest::count_log_lines_containing("using the default device"), 1);
    const auto& cfg = w.services().device().config();
    EXPECT_TRUE(w.services().device().has_launch_intent(w.services().sandbox().package()));
    // Compared with a freshly made DeviceConfig rather than a literal, so the test keeps up if the
    // default delay is changed.
    EXPECT_DOUBLE_EQ(cfg.ads.load_delay, engine::DeviceConfig{}.ads.load_delay);
    EXPECT_EQ(w.engine().screen().width, 1280);
  }
}

TEST_F(DeviceTest, TurningThePhoneSwapsTheSidesWhenTheLongSideMoves) {
  struct Case {
    int w, h;
    Orientation to;
    int want_w, want_h;
  };
  // The sides swap only if the long one has to move. 1280x720 turned to Portrait becomes 720x1280,
  // while LandscapeRight leaves it alone. A square has no long side, so 800x800 keeps its numbers
  // and just the orientation changes.
  const Case cases[] = {
      {1280, 720, Orientation::Portrait, 720, 1280},
      {1280, 720, Orientation::PortraitUpsideDown, 720, 1280},
      {1280, 720, Orientation::LandscapeRight, 1280, 720},
      {720, 1280, Orientation::LandscapeLeft, 1280, 720},
      {720, 1280, Orientation::PortraitUpsideDown, 720, 1280},
      {800, 800, Orientation::Portrait, 800, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                 engine::orientation_word(c.to));
    // The orientation is left at its default in each case. Two cases share the target
    // PortraitUpsideDown, and one swaps while the other does not, so the decision must come from
    // the width and height and not from the old orientation.
    engine::Screen s;
    s.width = c.w;
    s.height = c.h;
    engine::Device::turn(s, c.to);
    EXPECT_EQ(s.width, c.want_w);
    EXPECT_EQ(s.height, c.want_h);
    EXPECT_EQ(s.orientation, c.to);
  }
}

// --- sandbox paths ---------------------------------------------------------------------

TEST_F(DeviceTest, PathsThatLeaveTheDeviceFolderAreRefused) {
  World w;
  auto& sb = w.services().sandbox();
  const fs::path root = sb.root();
  const std::string data = sb.persistent_data_path().string();
  fs::create_directories(w.base() / "elsewhere");
  // As text, both links look like folders inside the data folder. One leads out of the device and
  // the other to its camera roll, so telling them apart requires following the link before judging
  // the path.
  fs::create_symlink(w.base() / "elsewhere", sb.persistent_data_path() / "link-out");
  fs::create_symlink(root / "DCIM", sb.persistent_data_path() / "link-in");
  struct Case {
    std::string path;
    std::optional<fs::path> want;
  };
  // The data folder lies four levels below the root: four steps up reach the root and DCIM is
  // found there, while a fifth lands beside the device and is refused. Relative paths start at the
  // data folder. The string with the zero byte is given its length of 3, since otherwise it would
  // end at "a" and be an ordinary name.
  const Case cases[] = {
      {"save.txt", sb.persistent_data_path() / "save.txt"},
      {"sub/../save.txt", sb.persistent_data_path() / "save.txt"},
      {data + "/../../../../DCIM/vexa/a.png", root / "DCIM" / "vexa" / "a.png"},
      {"link-in/a.png", root / "DCIM" / "a.png"},
      {root.string(), root},
      {"../../../../../x", std::nullopt},
      {data + "/../../../../../x", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"/../../../../DCIM/vexa", std::nullopt},  // absolute: "/DCIM/vexa", not the data folder's
      {"link-out/a.png", std::nullopt},
      {root.string() + "-twin/a.png", std::nullopt},  // shares the root's name as a prefix
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    engine::log().clear();
    const auto got = sb.resolve(c.path);
    EXPECT_EQ(got, c.want);
    // A refusal is logged once and an accepted path adds no such line, so the same count also
    // checks that good paths stay quiet.
    EXPECT_EQ(servicestest::count_log_lines_containing("sandbox: refused"), c.want ? 0 : 1);
  }
}

TEST_F(DeviceTest, ARootGivenWithATrailingSlashResolvesTheSame) {
  const fs::path base = servicestest::make_temp_dir("sandbox");
  // Built directly and not through a World, so that the root keeps its trailing slash. The test
  // therefore owns the temporary folder and removes it at the end.
  engine::Sandbox sb(base.string() + "/phone/", "com.test");
  EXPECT_EQ(sb.resolve("a.txt"), sb.persistent_data_path() / "a.txt");
  // Nothing in this test creates the camera roll, so the sandbox has to provide it.
  EXPECT_TRUE(fs::is_directory(sb.camera_roll()));
  fs::remove_all(base);
}

// --- leaderboard -------------------------------------------------------------------------

TEST_F(DeviceTest, SignInAnswersAfterItsDelayWithTheConfiguredOutcome) {
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "succeeds" : "fails");
    // The outcome is spliced in as a JSON true or false, and the closing braces end the inner and
    // outer objects.
    World w(std::string(R"({"leaderboard": {"delay": 0.5, "sign_in": )") +
            (succeeds ? "true" : "false") + "}}");
    auto& lb = w.services().leaderboard();
    // Both callbacks append here, so the length shows how many callers were answered as well as
    // what they were told.
    std::vector<bool> answers;
    lb.authenticate([&](bool ok) { answers.push_back(ok); });
    lb.authenticate([&](bool ok) { answers.push_back(ok); });  // a second caller while signing in
    EXPECT_TRUE(answers.empty());
    // With a delay of 0.5 s, 0.45 is still too early. The 0.1 added below brings the total to
    // 0.55, past the delay with room for frame rounding.
    w.advance(0.45);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(lb.is_authenticated());
    w.advance(0.1);
    // The second caller joins the sign-in under way: each gets one answer, at the same moment, and
    // with the same outcome.
    EXPECT_EQ(answers, (std::vector<bool>{succeeds, succeeds}));
    EXPECT_EQ(lb.is_authenticated(), succeeds);
  }
}

TEST_F(DeviceTest, ScoresAreStoredOnlyWhenSignedInAndSurviveARestart) {
  World w(R"({"leaderboard": {"delay": 0, "account": "Kid"}})");
  auto& lb = w.services().leaderboard();
  std::vector<bool> answers;
  // Reported before signing in, so it is answered with false and must not be among the stored
  // reports checked after the restart.
  lb.report_score(7, "board-1", [&](bool ok) { answers.push_back(ok); });
  lb.authenticate({});
  // This one frame delivers the refusal of the first score and completes the sign-in, whose delay
  // is zero. An empty callback is accepted by authenticate.
  w.frames(1);
  // 2^40 + 3 is too large for 32 bits, and a float would lose the 3, so the exact match after the
  // restart proves that the score stays a 64-bit integer in memory and on disk.
  const std::int64_t big = (std::int64_t{1} << 40) + 3;
  lb.report_score(big, "board-1", [&](bool ok) { answers.push_back(ok); });
  // Zero is a real score and is stored. The callback may be left out.
  lb.report_score(0, "board-2");
  EXPECT_EQ(answers, std::vector<bool>{false}) << "answers come in the next frame";
  w.frames(1);
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));

  w.restart();
  // The leaderboard is fetched again instead of going through lb, which was taken before the
  // restart. What it returns now has to come from the device folder.
  const auto reports = w.services().leaderboard().reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].board, "board-1");
  EXPECT_EQ(reports[0].score, big);
  EXPECT_EQ(reports[0].account, "Kid");
  EXPECT_EQ(reports[1].board, "board-2");
  EXPECT_EQ(reports[1].score, 0);
  EXPECT_FALSE(w.services().leaderboard().is_authenticated()) << "each run signs in again";
}

TEST_F(DeviceTest, AnUnreadableReportsFileIsKeptAsideAndStartedAfresh) {
  World w(R"({"leaderboard": {"delay": 0}})");
  const auto file = w.services().leaderboard().reports_file();
  // The file is damaged after the World is up and before the first score, so the fault is met
  // while reporting and not at start.
  servicestest::write_file(file, "{not json");
  auto& lb = w.services().leaderboard();
  lb.authenticate({});
  w.frames(1);
  lb.report_score(5, "b");
  const auto reports = lb.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].score, 5);
  // The file is read again by reports() above, yet there is one complaint, because the damaged
  // text has been moved away and a fresh file has taken its place.
  EXPECT_EQ(
      servicestest::count_log_lines_containing("leaderboard: " + file.string() + " is unreadable"),
      1);
  // The old text is kept under the same name with a suffix. One copy with its content unchanged
  // means that nothing was lost and nothing was set aside twice.
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    if (e.path().filename().string().starts_with("leaderboard.json.unreadable-")) {
      ++kept;
      EXPECT_EQ(servicestest::read_file(e.path()), "{not json");
    }
  EXPECT_EQ(kept, 1);
}

// --- opening URLs --------------------------------------------------------------------------

TEST_F(DeviceTest, StorePagesAndWebAddressesAreRecordedAndOtherSchemesRefused) {
  World w;
  auto& urls = w.services().urls();
  struct Case {
    std::string url;
    bool accepted;
  };
  // The scheme is matched without regard to case and needs something after it. The record holds
  // one address per line, so a line break inside an address would forge a second entry. The last
  // case is 22 + 9000 = 9022 characters long and is refused for its length.
  const Case cases[] = {
      {"market://details?id=com.maker.game", true},
      {"https://maker.example/privacy", true},
      {"http://maker.example/", true},
      {"HTTPS://maker.example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"intent://x#Intent;end", false},
      {"market://", false},
      {"https://", false},
      {"", false},
      {"https://maker.example/a\nmarket://details?id=forged", false},
      {"https://maker.example/a b", false},
      {std::string("https://maker.example/") + std::string(9000, 'a'), false},
  };
  std::vector<std::string> want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 60));
    engine::log().clear();
    // Called as the free function, which has to find the service of the World that is alive, the
    // same one that urls refers to.
    EXPECT_EQ(engine::open_url(c.url), c.accepted);
    EXPECT_EQ(servicestest::count_log_lines_containing(c.accepted ? "url: opened" : "url: refused"),
              1);
    if (c.accepted) want.push_back(c.url);
  }
  EXPECT_EQ(urls.opened(), want);
  std::string file_text;
  for (const auto& u : want) file_text += u + "\n";
  EXPECT_EQ(servicestest::read_file(urls.record_file()), file_text);
}

// The opener is a test program that writes each argument it gets on its own
// line, so the test sees exactly what reached it.
class DesktopOpenerTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The override hides the base version, so it is called by hand to keep the log cleared.
    DeviceTest::SetUp();
    dir_ = servicestest::make_temp_dir("opener");
    out_ = dir_ / "argv.txt";
    opener_ = dir_ / "opener";
    // The script appends, so a second start or an address split into several arguments would show
    // up as extra lines in the file.
    servicestest::write_file(
        opener_,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + out_.string() + "'\n");
    // Without the execute permission the script could not be started as a program.
    chmod(opener_.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_, out_, opener_;
};

TEST_F(DesktopOpenerTest, OnlySafeWebAddressesReachTheOpenerAsOneArgument) {
  World w;
  auto& urls = w.services().urls();
  urls.set_opener(opener_.string());
  // The characters & ; and # have a meaning to a shell. If one read this address it would be cut
  // or split, so its arrival as one whole line shows that it was passed as a single argument.
  const std::string plain = "https://maker.example/a?b=1&c=2;d=%20#top";
  const std::string odd = "https://maker.example/$(touch%20" + (dir_ / "pwned").string() + ")";

  urls.open_url(plain);  // not on the desktop yet: recorded only
  urls.set_desktop(true);
  urls.open_url(plain);
  urls.open_url("market://details?id=com.maker.game");  // a store page never goes to the desktop
  urls.open_url(odd);                                   // recorded, but not handed over
  // The opener is a process of its own. It has to be finished before its output file is read, or
  // the line might not be there yet.
  urls.reap(true);

  EXPECT_EQ(servicestest::read_file(out_), plain + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  // The record takes each accepted address, including the repeated one and those that never left
  // for the desktop.
  EXPECT_EQ(urls.opened().size(), 4u);
  EXPECT_TRUE(engine::log().contains("not handed to the desktop"));
  // The player sees each: where it went, or where it would go. The odd
  // address holds the temporary folder's path, so its note may be cut short.
  std::string odd_note = "Web page (not opened here): " + odd;
  // The dots count towards the limit: the text keeps three characters fewer than the maximum, so
  // the note ends up exactly at it.
  if (odd_note.size() > engine::Notices::kMaxNoteChars)
    odd_note = odd_note.substr(0, engine::Notices::kMaxNoteChars - 3) + "...";
  const std::vector<std::string> notes = {
      "Web page (not opened here): " + plain,
      "Opening in your browser: " + plain,
      "Store page (opens on a phone): market://details?id=com.maker.game",
      odd_note,
  };
  EXPECT_EQ(w.services().notices().shown(), notes);
}

TEST_F(DesktopOpenerTest, WhatTheOpenerPrintsStaysOffTheTerminalAndAFailureIsLogged) {
  World w;
  auto& urls = w.services().urls();
  // Replaces the script from SetUp with one that complains on the error stream and ends with
  // status 3.
  servicestest::write_file(opener_,
                           "#!/bin/sh\necho 'browser: cannot talk to the bus' >&2\nexit 3\n");
  urls.set_opener(opener_.string());
  urls.set_desktop(true);
  const fs::path err_file = dir_ / "stderr.txt";
  // A started program inherits the error stream, so it is pointed at a file to catch what leaks
  // through. The original is duplicated first because dup2 below closes descriptor 2, and it could
  // not be restored otherwise.
  const int saved = dup(STDERR_FILENO);
  const int to_file = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(to_file, 0);
  dup2(to_file, STDERR_FILENO);
  close(to_file);
  urls.open_url("https://maker.example/");
  // Reaping waits for the script, so the file is complete when read, and it collects the exit
  // status that the log line reports.
  urls.reap(true);
  // Puts the real error stream back before any expectation runs, so later messages are not lost in
  // the file.
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(servicestest::read_file(err_file), "");
  EXPECT_TRUE(engine::log().contains("failed (exit status 3)"));
}

// A parent looking for the photos: the note says where they are, and the
// camera roll opens in the file manager (never a folder outside the phone).
TEST_F(DesktopOpenerTest, PhotosNoteTheirFolderAndTheCameraRollOpens) {
  World w;
  auto& services = w.services();
  const fs::path roll = services.sandbox().camera_roll() / "vexa";
  fs::create_directories(roll);
  EXPECT_EQ(services.photo_saved_note("Zarnoth0.png", roll), "Photo saved: Zarnoth0.png");
  EXPECT_FALSE(services.open_device_folder(roll)) << "not on the desktop";
  services.urls().set_opener(opener_.string());
  services.urls().set_desktop(true);
  // The folder is resolved through links first, because the temporary folder may itself be reached
  // through one and the note shows the resolved path.
  EXPECT_EQ(services.photo_saved_note("Zarnoth0.png", roll),
            "Photo saved: Zarnoth0.png in " + engine::for_people(fs::weakly_canonical(roll)));
  EXPECT_TRUE(services.open_device_folder(roll));
  EXPECT_FALSE(services.open_device_folder("/etc"));
  services.urls().reap(true);
  // One line in total: neither the call made before the desktop was on nor the one for the folder
  // outside the device started the opener.
  EXPECT_EQ(servicestest::read_file(out_), fs::weakly_canonical(roll).string() + "\n");
  EXPECT_TRUE(services.urls().opened().empty()) << "a folder is not an opened address";
}

TEST_F(DesktopOpenerTest, AMissingOpenerIsALogLine) {
  World w;
  auto& urls = w.services().urls();
  urls.set_opener((dir_ / "no-such-program").string());
  urls.set_desktop(true);
  // The result is true although no program starts: the address was accepted and recorded. The note
  // falls back to the wording used when nothing is opened.
  EXPECT_TRUE(urls.open_url("https://maker.example/"));
  EXPECT_TRUE(engine::log().contains("url: cannot start"));
  EXPECT_EQ(w.services().notices().shown(),
            std::vector<std::string>{"Web page (not opened here): https://maker.example/"});
}

// A note stays for its 3 s of unscaled time, one at a time, on one line and
// cut to its length; the flash fades from full to nothing in 0.3 s.
TEST(Notices, OneNoteAtATimeForThreeSecondsAndAFadingFlash) {
  // No World is needed, since each call takes the current time as an argument and the test picks
  // the moments itself.
  engine::Notices n;
  EXPECT_EQ(n.note(0), "");
  n.show("first", 10);
  // Replaces the first note at once, though that one had until 13. The line break turns into a
  // question mark so that the note stays on one line.
  n.show("second\nline", 11);
  EXPECT_EQ(n.note(11), "second?line");
  // The end is exclusive: a note shown at 11 is still there at 13.999 and gone at 14.
  EXPECT_EQ(n.note(11 + engine::Notices::kNoteSeconds - 0.001), "second?line");
  EXPECT_EQ(n.note(11 + engine::Notices::kNoteSeconds), "");
  n.show(std::string(200, 'a'), 20);
  EXPECT_EQ(n.note(20), std::string(engine::Notices::kMaxNoteChars - 3, 'a') + "...");
  // The history keeps each note ever shown, including the first, which was replaced after one
  // second.
  EXPECT_EQ(n.shown().size(), 3u);

  EXPECT_EQ(n.flash_strength(5), 0.0f);
  n.flash(5);
  EXPECT_EQ(n.flash_strength(5), 1.0f);
  // The fade is linear, so half the duration leaves half the strength. The midpoint is compared
  // with a tolerance because it is computed in floating point; the two ends are exact.
  EXPECT_NEAR(n.flash_strength(5 + engine::Notices::kFlashSeconds / 2), 0.5f, 1e-5);
  EXPECT_EQ(n.flash_strength(5 + engine::Notices::kFlashSeconds), 0.0f);
}

}  // namespace
