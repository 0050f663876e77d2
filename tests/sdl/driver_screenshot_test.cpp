// The program itself: the headless driver's `screenshot FILE` writes the
// software-rendered frame, and a window that cannot open says where to go
// instead of crashing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/image/decode.hpp"
#include "sdl/sdl_world.hpp"

namespace sdltest {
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

class DriverScreenshotTest : public SdlWorld {
 public:
  std::string program_args() {
    std::ofstream(root / "scene.json") << R"({"name": "shot", "objects": [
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

TEST_F(DriverScreenshotTest, WindowThatCannotOpenPointsAtHeadlessAndExits) {
  // A display is named but nothing answers there: the window cannot open.
  // (A named session bus keeps SDL's D-Bus client from trying to autolaunch one.)
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const Finished r = run(
      std::string(
          "env -u WAYLAND_DISPLAY DISPLAY=:4093 SDL_VIDEODRIVER=x11 DBUS_SESSION_BUS_ADDRESS='") +
      (bus && *bus ? bus : "disabled:") + "' " + program_args());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace sdltest
