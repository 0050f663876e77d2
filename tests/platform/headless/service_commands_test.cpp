// The driver's `ads …` and `device …` commands, run in-process line by line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "platform/headless/driver.hpp"
#include "platform/services/java.hpp"
#include "platform/services/every_service.hpp"
#include "platform/services/services_world.hpp"

namespace {

using servicestest::World;

// Fixture for driver commands run inside this process. The engine hands out one shared log, so it
// is emptied to keep lines of earlier tests out.
class ServiceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log().clear(); }

  // Runs one line and returns what it printed (without the newline).
  static std::string run(engine::Driver& d, std::ostringstream& out, const std::string& line) {
    // The driver prints into the stream it was built with, so `out` must be that same stream;
    // emptying it first leaves just this line's output.
    out.str("");
    d.execute(line);
    std::string s = out.str();
    // One trailing newline is dropped, and the empty check keeps back() from being called on an
    // empty string; a command that prints nothing gives an empty result.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
};

TEST_F(ServiceCommandsTest, AdsStateFillFinishAndSkip) {
  // With a load delay of 0.5 seconds, advancing by 0.6 is enough to finish a load.
  World w(R"({"ads": {"load_delay": 0.5, "video_seconds": 3}})");
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  auto& ads = w.services().ads();
  auto inter = ads.create_interstitial("inter-1");
  int rewards = 0, inter_closed = 0, video_closed = 0;
  ads.rewarded_video().OnAdRewarded = [&](const engine::Reward&) { ++rewards; };
  ads.rewarded_video().OnAdClosed = [&] { ++video_closed; };
  inter->OnAdClosed = [&] { ++inter_closed; };

  // Fill is turned off for interstitials alone, so after the same wait one load has failed and the
  // other has succeeded.
  EXPECT_EQ(run(d, out, "ads fill interstitial off"), "");
  inter->load(engine::AdRequest());
  ads.rewarded_video().load(engine::AdRequest(), "video-1");
  EXPECT_EQ(run(d, out, "advance 0.6"), "");
  EXPECT_EQ(run(d, out, "ads state"),
            "banner=none visible=false interstitial=failed rewarded=loaded showing=none "
            "countdown=0.00");

  // Showing uses up the loaded video: its state goes back to none, and one frame takes the
  // countdown from 3 to 2.98.
  ads.rewarded_video().show();
  run(d, out, "frames 1");
  EXPECT_EQ(run(d, out, "ads state"),
            "banner=none visible=false interstitial=failed rewarded=none showing=rewarded "
            "countdown=2.98");
  run(d, out, "ads finish");
  run(d, out, "frames 1");
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(video_closed, 1);

  run(d, out, "ads fill interstitial on");
  inter->load(engine::AdRequest());
  run(d, out, "advance 0.6");
  inter->show();
  run(d, out, "ads skip");
  run(d, out, "frames 1");
  EXPECT_EQ(inter_closed, 1);
  EXPECT_EQ(rewards, 1);
  // The failed load counts as well: two interstitial requests and one video make 3.
  EXPECT_EQ(run(d, out, "ads requests"), "3 last: interstitial inter-1 child-directed=false");
}

TEST_F(ServiceCommandsTest, DeviceInstallRemoveAndThePackageQuery) {
  World w;
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  // Asks the way Java-side code would, through the current activity and its package manager; a
  // null result means the package has no launch intent.
  auto intent_for = [](const std::string& pkg) {
    engine::JavaObject act = engine::JavaClass(engine::kPlayerClass).get_static("currentActivity");
    engine::JavaObject pm = act.call("getPackageManager");
    return !pm.call("getLaunchIntentForPackage", {pkg}).as_object().is_null();
  };
  run(d, out, "device install com.maker.hidden --no-launcher");
  run(d, out, "device install com.maker.shown");
  EXPECT_FALSE(intent_for("com.maker.hidden"));
  EXPECT_TRUE(intent_for("com.maker.shown"));
  // A package without a launcher is listed although its intent is null, and the flag stays part of
  // its entry.
  EXPECT_EQ(run(d, out, "device packages"),
            "[\"" + w.services().sandbox().package() +
                "\", \"com.maker.hidden --no-launcher\", \"com.maker.shown\"]");
  run(d, out, "device remove com.maker.shown");
  EXPECT_FALSE(intent_for("com.maker.shown"));
}

TEST_F(ServiceCommandsTest, DeviceOrientationTurnsTheScreen) {
  World w;
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  EXPECT_EQ(run(d, out, "device screen"), "1280x720 landscape-left");
  run(d, out, "device orientation portrait");
  EXPECT_EQ(w.engine().screen().orientation, engine::Orientation::Portrait);
  EXPECT_EQ(run(d, out, "device screen"), "720x1280 portrait");
  // Both landscape positions have the same 1280x720 size, so the name is what tells them apart.
  run(d, out, "device orientation landscape-right");
  EXPECT_EQ(run(d, out, "device screen"), "1280x720 landscape-right");
}

TEST_F(ServiceCommandsTest, QueriesOfUrlsGalleryLeaderboardAndSoundPool) {
  World w(R"({"leaderboard": {"delay": 0}})");
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  EXPECT_EQ(run(d, out, "device urls"), "[]");
  engine::open_url("market://details?id=com.maker.game");
  EXPECT_EQ(run(d, out, "device urls"), "[\"market://details?id=com.maker.game\"]");

  servicestest::write_file(w.device_root() / "DCIM" / "vexa" / "a.png", "png");
  // The file is registered by its full path but listed relative to the device root.
  w.services().gallery().register_file((w.device_root() / "DCIM" / "vexa" / "a.png").string());
  EXPECT_EQ(run(d, out, "device gallery"), "[\"DCIM/vexa/a.png\"]");

  EXPECT_EQ(run(d, out, "device leaderboard"), "authenticated=false reports=0");
  w.services().leaderboard().authenticate({});
  run(d, out, "frames 1");
  w.services().leaderboard().report_score(42, "best");
  EXPECT_EQ(run(d, out, "device leaderboard"), "authenticated=true reports=1 last=best:42");

  EXPECT_EQ(run(d, out, "device sound-pool"), "started=false voices=0 clips=0");
}

TEST_F(ServiceCommandsTest, MalformedCommandsAreDriverErrors) {
  World w;
  std::ostringstream out;
  engine::Driver d(w.engine(), out);
  // A missing, unknown or surplus word is an error, and so is a command that needs an ad on screen
  // when there is none.
  const char* bad[] = {
      "ads",
      "ads fill poster on",
      "ads fill banner maybe",
      "ads fill banner",
      "ads finish",  // nothing on screen
      "ads skip",
      "ads click",
      "ads state now",
      "ads dance",
      "device",
      "device install",
      "device install com.a --launcher",
      "device remove",
      "device orientation sideways",
      "device orientation",
      "device fly",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    EXPECT_THROW(d.execute(line), engine::DriverError);
  }
}

// POSIX leaves this declaration to the program; C linkage ties it to the C library's variable
// despite the enclosing namespace.
extern "C" char** environ;

// Outcome of one run. The status stays -1 when the program could not be started or did not exit
// normally.
struct ExeResult {
  int status = -1;
  std::string out;
};

// Runs the program with `args`, stdout into a file; no shell in between.
ExeResult run_program(const std::vector<std::string>& args, const std::filesystem::path& out_file) {
  std::vector<std::string> words{PR_DRIVER_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must not change from here until the spawn;
  // the list has to end in a null pointer.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Input comes from /dev/null, so the program cannot wait for typing. Anything on stderr is
  // dropped, so the expected error line has to come through stdout.
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ExeResult r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int raw = 0;
    // Waiting comes before the file is read, since the output is complete only once the program
    // has ended.
    waitpid(pid, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = servicestest::read_file(out_file);
  return r;
}

TEST_F(ServiceCommandsTest, TheProgramsDriverKnowsTheServiceCommands) {
  const auto dir = servicestest::make_temp_dir("svc-exe");
  servicestest::write_file(
      dir / "device" / "device.json",
      R"({"packages": ["com.maker.a"], "ads": {"fill": {"rewarded": false}}})");
  std::filesystem::create_directories(dir / "assets");
  servicestest::write_file(dir / "script.txt",
                           "device install com.maker.b --no-launcher\n"
                           "device packages\n"
                           "device orientation portrait\n"
                           "device screen\n"
                           "ads state\n"
                           "ads dance\n"
                           "device packages\n");
  const ExeResult r =
      run_program({"--headless", "--assets", (dir / "assets").string(), "--device-root",
                   (dir / "device").string(), "--script", (dir / "script.txt").string()},
                  dir / "out.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.out,
      "[\"com.maker.a\", \"com.maker.b --no-launcher\"]\n"
      "720x1280 portrait\n"
      "banner=none visible=false interstitial=none rewarded=none showing=none countdown=0.00\n"
      "error: line 6: unknown ads command 'dance'\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
