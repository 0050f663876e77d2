// Screenshots into the camera roll: numbering across runs, the shutter's
// 2 s guard, the gallery refresh and the scene with build index 3.
#include "device/click_camera.hpp"

#include <fstream>
#include <sstream>

#include "device/device_world.hpp"
#include "platform/headless/driver.hpp"
#include "platform/image/decode.hpp"
#include "platform/services/gallery.hpp"
#include "platform/services/every_service.hpp"

namespace devtest {
namespace {

std::string shutter_scene(bool shutter) {
  return std::string("[") + kCamera + R"(,
    {"name": "Shutter", "components": [
       {"type": "SpriteRenderer"},
       {"type": "BoxCollider", "size": [2, 2]},
       {"type": "ClickCamera", "ScreenShort": )" +
         (shutter ? "true" : "false") + R"(,
        "sp": ["/Shutter"], "HideShow": ["/Hud"]}]},
    {"name": "Hud"}])";
}

class ClickCameraTest : public DeviceWorld {
 protected:
  void SetUp() override {
    DeviceWorld::SetUp();
    write_scenes({{"Menu", shutter_scene(true)},
                  {"Buttons", shutter_scene(false)},
                  {"Two", "[]"},
                  {"Three", "[]"}});
  }
  fs::path vexa() { return root_ / "device" / "DCIM" / "vexa"; }
  int count(const std::string& needle) {
    int n = 0;
    for (auto& l : engine::log().lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
};

TEST_F(ClickCameraTest, FirstShutterShotIsNumberZeroAndLeadsToBuildIndexThree) {
  auto& e = start(0);
  e.step();  // start: seeds "ScreenShot" with the scene's number
  EXPECT_EQ(engine::prefs().get_int("ScreenShot", -1), 0);
  EXPECT_TRUE(fs::is_directory(vexa()));
  tap("/Shutter");
  EXPECT_EQ(count("Camera Clicked Zarnoth0.png"), 1);
  EXPECT_EQ(engine::prefs().get_int("ScreenShot"), 1);
  EXPECT_FALSE(e.find_path("/Hud")->active_self());
  EXPECT_FALSE(e.find_path("/Shutter")->require<engine::SpriteRenderer>().enabled());
  tap("/Shutter");  // inside the 2 s guard: ignored
  EXPECT_EQ(count("Camera Clicked"), 1);
  e.run_frames(110);  // about 1.9 s after the shot
  EXPECT_EQ(e.scene_name(), "Menu");
  e.run_frames(15);
  EXPECT_EQ(count("Scene End"), 1);
  EXPECT_EQ(count("Ad Call"), 1);
  EXPECT_EQ(e.scene_name(), "Three");
}

TEST_F(ClickCameraTest, ButtonShotsAreNumberedAndTheSceneStays) {
  engine::Engine* e = nullptr;
  {
    e = &start(1);
    engine::prefs().set_int("ScreenShot", 7);
    e->step();
  }
  auto& cam = e->find_path("/Shutter")->require<game::ClickCamera>();
  cam.ScreenCaptureCal();
  cam.ScreenCaptureCal();
  EXPECT_EQ(count("Camera Clicked Zarnoth7.png"), 1);
  EXPECT_EQ(count("Camera Clicked Zarnoth8.png"), 1);
  EXPECT_EQ(engine::prefs().get_int("ScreenShot"), 9);
  // The button variant leaves the renderers on and the scene in place.
  EXPECT_TRUE(e->find_path("/Shutter")->require<engine::SpriteRenderer>().enabled());
  e->run_frames(130);
  EXPECT_EQ(e->scene_name(), "Buttons");
  EXPECT_EQ(count("Scene End"), 2);
}

TEST_F(ClickCameraTest, PictureIsWrittenAtTheFrameSizeAndRegisteredInTheGallery) {
  auto& e = start(1);
  if (!e.can_capture_screen()) GTEST_SKIP() << "this build has no renderer";
  e.step();
  e.find_path("/Shutter")->require<game::ClickCamera>().ScreenCaptureCal();
  const fs::path file = vexa() / "Zarnoth0.png";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 0u);
  auto tex = engine::load_texture_file(file);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width, e.screen().width);
  EXPECT_EQ(tex->height, e.screen().height);
  e.run_frames(125);
  engine::Gallery gallery(e.services().sandbox());
  const auto files = gallery.files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find("Zarnoth0.png"), std::string::npos);
}

// The refresh runs 2 s after its shot; a second shot in between changes the
// last name, and each refresh must still register the file its shot wrote.
TEST_F(ClickCameraTest, TwoQuickButtonShotsRegisterEachItsOwnFile) {
  auto& e = start(1);
  if (!e.can_capture_screen()) GTEST_SKIP() << "this build has no renderer";
  engine::prefs().set_int("ScreenShot", 5);
  e.step();
  auto& cam = e.find_path("/Shutter")->require<game::ClickCamera>();
  cam.ScreenCaptureCal();
  e.run_frames(30);  // half a second later
  cam.ScreenCaptureCal();
  e.run_frames(160);
  engine::Gallery gallery(e.services().sandbox());
  const auto files = gallery.files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0].find("Zarnoth5.png"), std::string::npos) << files[0];
  EXPECT_NE(files[1].find("Zarnoth6.png"), std::string::npos) << files[1];
}

// A counter at the end of the int range stays there: no wrap to a negative
// number (and no signed overflow), one line naming the key per held step.
TEST_F(ClickCameraTest, TheShotNumberStopsAtTheIntLimit) {
  auto& e = start(1);
  engine::prefs().set_int("ScreenShot", 2147483647);
  e.step();
  auto& cam = e.find_path("/Shutter")->require<game::ClickCamera>();
  cam.ScreenCaptureCal();
  EXPECT_EQ(count("Camera Clicked Zarnoth2147483647.png"), 1);
  EXPECT_EQ(engine::prefs().get_int("ScreenShot"), 2147483647);
  EXPECT_EQ(count("ScreenShot: 2147483647 + 1 is past the counter's limit, kept at 2147483647"), 1);
}

// At the limit every shot would take the last name again: the photo there
// is kept, the player is told, and one line says why.
TEST_F(ClickCameraTest, AtTheIntLimitTheLastPhotoIsNeverWrittenOver) {
  auto& e = start(1);
  engine::prefs().set_int("ScreenShot", 2147483647);
  e.step();
  const fs::path last = vexa() / "Zarnoth2147483647.png";
  std::ofstream(last, std::ios::binary) << "an older photo";
  auto& cam = e.find_path("/Shutter")->require<game::ClickCamera>();
  cam.ScreenCaptureCal();
  std::ifstream in(last, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older photo");
  EXPECT_EQ(e.services().notices().shown(),
            std::vector<std::string>{"No more photos can be saved: the photo album is full"});
  EXPECT_EQ(count("ClickCamera: Zarnoth2147483647.png not saved"), 1);
}

// The player sees that the shot worked: a flash that fades within 0.3 s and
// a note naming the picture for 3 s, as the headless driver reads them. The
// picture itself is taken before either shows.
TEST_F(ClickCameraTest, AShotFlashesAndNamesItsPicture) {
  auto& e = start(1);
  if (!e.can_capture_screen()) GTEST_SKIP() << "this build has no renderer";
  std::ostringstream out;
  engine::Driver driver(e, out);
  std::istringstream script(
      "frames 1\n"
      "device note\ndevice flash\n"
      "call /Shutter ClickCamera.ScreenCaptureCal\n"
      "device note\ndevice flash\n"
      "advance 0.35\n"
      "device note\ndevice flash\n"
      "advance 3\n"
      "device note\n");
  ASSERT_EQ(driver.run(script), 0) << out.str();
  EXPECT_EQ(out.str(),
            "none\nfalse\n"
            "ok\n\"Photo saved: Zarnoth0.png\"\ntrue\n"
            "\"Photo saved: Zarnoth0.png\"\nfalse\n"
            "none\n");
  auto shot = engine::load_texture_file(vexa() / "Zarnoth0.png");
  ASSERT_NE(shot, nullptr);
  // The fixture scene draws nothing: a flash in the picture would make it white.
  EXPECT_LT(shot->rgba[0], 200) << "the flash is in the picture";
}

}  // namespace
}  // namespace devtest
