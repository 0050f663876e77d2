// The program itself: the headless driver's `screenshot FILE` writes the
// software-rendered frame, and a window that cannot open says where to go
// instead of crashing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/desktop/desktop_world.hpp"
#include "platform/image/decode.hpp"

namespace desktoptest {
namespace {

struct Finished {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string output;
};

Finished run(const std::string& command) {
  Finished r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int st = ::pclose(p);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

class DriverScreenshotTest : public DesktopWorld {
 public:
  std::string program_args(const std::string& shape = "any") {
    std::ofstream(root / "scene.json") << R"({"name": "shot", "shape": ")" << shape
                                       << R"(", "objects": [
               {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
                "components": [{"type": "Camera", "backgroundColor": [0.2, 0.4, 0.6, 1]}]},
               {"name": "S", "scale": [2, 2], "components": [{"type": "SpriteRenderer", "sprite": )" +
                                              pic("red") + "}]}]}";
    return std::string("'") + PR_DRIVER_EXE + "' --assets '" + (root / "assets").string() +
           "' --device-root '" + (root / "device").string() + "' --scene '" +
           (root / "scene.json").string() + "'";
  }
};

TEST_F(DriverScreenshotTest, ScreenshotWritesTheRenderedFrameAtTheScreenSize) {
  const struct {
    const char* size;
    int w, h;
  } cases[] = {{"", 1280, 720}, {" --size 640x360", 640, 360}};
  for (auto c : cases) {
    const fs::path shot = root / "shot.png";
    fs::remove(shot);
    std::ofstream(root / "script.txt") << "frames 2\nscreenshot " << shot.string() << "\nquit\n";
    const Finished r = run(program_args() + " --headless" + c.size + " --script '" +
                           (root / "script.txt").string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ok"), std::string::npos) << r.output;
    auto t = engine::load_texture_file(shot);
    ASSERT_TRUE(t) << c.size;
    ASSERT_EQ(t->width, c.w);
    ASSERT_EQ(t->height, c.h);
    EXPECT_TRUE(near(at(*t, c.w / 2, c.h / 2), kRed)) << c.size;
    EXPECT_TRUE(near(at(*t, 5, 5), kSky)) << c.size;
  }
}

// A run killed in the middle of `screenshot FILE` leaves FILE.tmp-XXXXXX
// beside it; the next screenshot of that file removes it, and nothing else.
TEST_F(DriverScreenshotTest, AScreenshotRemovesTheUnfinishedCopiesOfItsFile) {
  const fs::path shot = root / "shot.png";
  const std::vector<fs::path> unfinished = {root / "shot.png.tmp-Ab12Cd",
                                            root / "shot.png.tmp-x0Y9zQ"};
  const std::vector<fs::path> kept = {root / "other.png.tmp-Ab12Cd", root / "shot.png.tmp-toolong",
                                      root / "shot.png.part"};
  for (const auto& p : unfinished) std::ofstream(p) << "half";
  for (const auto& p : kept) std::ofstream(p) << "whole";
  std::ofstream(root / "script.txt") << "screenshot " << shot.string() << "\nquit\n";
  const Finished r =
      run(program_args() + " --headless --script '" + (root / "script.txt").string() + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(shot));
  for (const auto& p : unfinished) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_NE(r.output.find("screenshot: removed 2 unfinished copies of " + shot.string()),
            std::string::npos)
      << r.output;
}

// A scene made for one shape keeps it on a display of the other: scripts see
// the scene's shape, and the picture is the display's with the scene whole in
// the middle (bars of black, never stretched). Turning the phone refits.
TEST_F(DriverScreenshotTest, SceneKeepsItsShapeLetterboxedOnTheOtherDisplay) {
  const struct {
    const char* shape;
    const char* args;
    const char* screen;          // what scripts see
    const char* turned;          // after "device orientation landscape-left"
    int shot_w, shot_h, bar_px;  // the picture, and a point inside the bars (x = y)
  } cases[] = {
      {"landscape", " --portrait", "1280x720 landscape-left", "1280x720 landscape-left", 720, 1280,
       100},
      {"any", " --portrait", "720x1280 portrait", "1280x720 landscape-left", 720, 1280, -1},
      {"portrait", "", "720x1280 portrait", "720x1280 portrait", 1280, 720, 100},
      {"landscape", "", "1280x720 landscape-left", "1280x720 landscape-left", 1280, 720, -1},
  };
  for (auto c : cases) {
    const std::string what = std::string(c.shape) + c.args;
    const fs::path shot = root / "shot.png";
    fs::remove(shot);
    std::ofstream(root / "script.txt") << "frames 2\ndevice screen\nscreenshot " << shot.string()
                                       << "\ndevice orientation landscape-left\ndevice screen\n";
    const Finished r = run(program_args(c.shape) + " --headless" + c.args + " --script '" +
                           (root / "script.txt").string() + "' 2>/dev/null");
    EXPECT_EQ(r.status, 0) << what << r.output;
    EXPECT_EQ(r.output, std::string(c.screen) + "\nok\n" + c.turned + "\n") << what;
    auto t = engine::load_texture_file(shot);
    ASSERT_TRUE(t) << what;
    EXPECT_EQ(t->width, c.shot_w) << what;
    EXPECT_EQ(t->height, c.shot_h) << what;
    EXPECT_TRUE(near(at(*t, c.shot_w / 2, c.shot_h / 2), kRed)) << what;
    if (c.bar_px >= 0) {
      EXPECT_TRUE(near(at(*t, c.bar_px, c.bar_px), Rgb{0, 0, 0})) << what;
      EXPECT_TRUE(near(at(*t, c.shot_w - 1 - c.bar_px, c.shot_h - 1 - c.bar_px), Rgb{0, 0, 0}))
          << what;
    } else {
      EXPECT_TRUE(near(at(*t, 5, 5), kSky)) << what;
    }
  }
}

TEST_F(DriverScreenshotTest, WindowThatCannotOpenPointsAtHeadlessAndExits) {
  // A display is named but nothing answers there: the window cannot open,
  // whether the X11 driver is named or SDL is left to fall back to a driver
  // that shows nothing (which would run on, invisible: the timeout says so).
  // (A named session bus keeps SDL's D-Bus client from trying to autolaunch one.)
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  for (const char* driver : {"SDL_VIDEODRIVER=x11", "-u SDL_VIDEODRIVER"}) {
    // With XDG_RUNTIME_DIR unset too, no library SDL tries adds a line of its own.
    const Finished r = run(std::string("timeout 30 env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ") +
                           driver + " DISPLAY=:4093 DBUS_SESSION_BUS_ADDRESS='" +
                           (bus && *bus ? bus : "disabled:") + "' " + program_args());
    EXPECT_EQ(r.status, 1) << driver << "\n" << r.output;
    EXPECT_NE(r.output.find("cannot open a window on display ':4093'"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("--demo"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

}  // namespace
}  // namespace desktoptest
