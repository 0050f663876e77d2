// The grown-ups' corner on the shipped menu, through the headless driver:
// behind the gate; its sliders change what the speaker is asked to play and
// survive a restart; the voice switch; reset progress keeps settings and photos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/menu_driver.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/every_service.hpp"

namespace {

constexpr const char* kCorner = "/Canvas/GrownUps";
constexpr float kMusicVolume = 0.2f;  // the menu's music source (menu.json)

class Corner : public menutest::MenuDriver {
 protected:
  void SetUp() override { launch(); }
  void open_corner() {
    ask("tap-object /Canvas/Grown-ups");
    ASSERT_EQ(ask(std::string("active ") + kCorner), "false") << "open before the gate";
    ask("gate solve");
    ask("frames 1");
    ASSERT_EQ(ask(std::string("active ") + kCorner), "true");
  }
  // The last volume the speaker was given for `source` (a play or a change).
  float last_volume(const std::string& source) {
    float v = -1;
    for (const auto& ev : static_cast<engine::RecordingAudio&>(game->audio()).events())
      if (ev.source == source && (ev.kind == "play" || ev.kind == "volume")) v = ev.volume;
    return v;
  }
  // Drags the slider's finger to `share` of its width and lifts it there.
  void slide(const std::string& slider, float share) {
    auto* o = game->find_path(slider);
    ASSERT_TRUE(o);
    const engine::Rect r = game->find_path("/Canvas")->require<engine::Canvas>().screen_rect_of(*o);
    ask("drag \"" + slider + "\" " + std::to_string(r.x + share * r.w) + " " +
        std::to_string(r.y + r.h / 2) + " 6");
  }
};

TEST_F(Corner, TheIconOpensItOnlyPastTheGate) {
  ask("tap-object /Canvas/Grown-ups");
  ask("gate cancel");
  ask("frames 2");
  EXPECT_EQ(ask(std::string("active ") + kCorner), "false");
  EXPECT_EQ(ask("scene"), "01 Meniu");
  open_corner();
  ask(std::string("click ") + kCorner + "/Close");
  EXPECT_EQ(ask(std::string("active ") + kCorner), "false");
}

TEST_F(Corner, TheMusicSliderChangesWhatIsHeardAndSurvivesARestart) {
  ask("advance 8");  // the menu's spoken welcome is over: the music is no longer ducked
  ASSERT_FLOAT_EQ(last_volume("/Music"), kMusicVolume);
  open_corner();
  slide("/Canvas/GrownUps/Main/Music", 0.25f);
  EXPECT_NEAR(last_volume("/Music"), kMusicVolume * 0.25f, 0.01f);
  EXPECT_EQ(ask("text \"/Canvas/GrownUps/Main/Music Value\""), "\"25 %\"");
  EXPECT_EQ(ask("pref volumeMusic").rfind("float 0.25", 0), 0u) << ask("pref volumeMusic");
  launch();  // the phone restarted
  ask("advance 8");
  EXPECT_NEAR(last_volume("/Music"), kMusicVolume * 0.25f, 0.01f);
  open_corner();
  EXPECT_EQ(ask("call \"/Canvas/GrownUps/Main/Music\" VolumeSlider.Percent"), "25");
}

TEST_F(Corner, EffectsAndVoiceScaleWhatTheirSwitchesLetThrough) {
  open_corner();
  ask("call \"/Canvas/GrownUps/Main/Effects\" VolumeSlider.SetPercent 40");
  ask("click /Canvas/GrownUps/Main/Voice");  // the voice off
  EXPECT_EQ(ask("text /Canvas/GrownUps/Main/Voice"), "\"Voice: off\"");
  EXPECT_EQ(ask("pref voiceOn"), "int 0");
  EXPECT_FLOAT_EQ(game->audio_mix().gain_for("voice/line.ogg"), 0.0f);
  EXPECT_FLOAT_EQ(game->audio_mix().gain_for("sounds/click.ogg"), 0.4f);
  EXPECT_FLOAT_EQ(game->audio_mix().gain_for("sounds/music.ogg"), 1.0f);
  // The music switch still silences the music whatever its slider says.
  ask(std::string("click ") + kCorner + "/Close");
  ask("tap-object /Music");
  ask("frames 2");
  EXPECT_EQ(ask("get /Music AudioSource.isPlaying"), "false");
}

TEST_F(Corner, ResetClearsProgressButKeepsSettingsAndPhotos) {
  {
    engine::PrefStore& p = game->services().prefs();
    p.set_int("coins", 120);
    p.set_int("hints", 3);
    p.set_int("2", 1);
    p.set_int("17", 1);
    p.set_int("Stars2", 3);
    p.set_int("Stars17", 1);
    p.set_int("ScreenShot", 4);
    p.set_int("music", 1);
    p.set_int("Accepted", 1);
  }
  const std::filesystem::path photo = phone.path() / "DCIM" / "vexa" / "Zarnoth3.png";
  std::filesystem::create_directories(photo.parent_path());
  std::ofstream(photo) << "png";
  open_corner();
  ask("click /Canvas/GrownUps/Main/Reset");
  ASSERT_EQ(ask("active /Canvas/GrownUps/Confirm"), "true");
  EXPECT_EQ(ask("active /Canvas/GrownUps/Main"), "false");
  ask("click /Canvas/GrownUps/Confirm/No");
  EXPECT_EQ(ask("pref coins"), "int 120") << "No keeps everything";
  ask("click /Canvas/GrownUps/Main/Reset");
  ask("click /Canvas/GrownUps/Confirm/Yes");
  for (const char* gone : {"coins", "hints", "2", "17", "Stars2", "Stars17"})
    EXPECT_EQ(ask(std::string("pref ") + gone), "absent") << gone;
  EXPECT_EQ(ask("pref ScreenShot"), "int 4");
  EXPECT_EQ(ask("pref music"), "int 1");
  EXPECT_EQ(ask("pref Accepted"), "int 1");
  EXPECT_TRUE(std::filesystem::exists(photo));
  EXPECT_EQ(ask("text /Canvas/GrownUps/Main/Reset"), "\"Progress reset\"");
  launch();  // still gone after a restart
  EXPECT_EQ(ask("pref coins"), "absent");
}

// A parent looking for the photos: on the desktop the corner shows their
// folder in the file manager; where there is none, a note says so.
TEST_F(Corner, ShowThePhotosOpensTheCameraRollOnTheDesktop) {
  const std::filesystem::path argv_file = phone.path() / "opener-argv.txt";
  const std::filesystem::path opener = phone.path() / "opener";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << argv_file.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  open_corner();
  ask("click /Canvas/GrownUps/Main/Photos");
  EXPECT_EQ(ask("device note"), "\"The photos are kept in the game's own photo album\"")
      << "headless: no file manager";
  game->services().urls().set_opener(opener.string());
  game->services().urls().set_desktop(true);
  ask("click /Canvas/GrownUps/Main/Photos");
  game->services().urls().reap(true);
  std::ifstream in(argv_file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, std::filesystem::weakly_canonical(phone.path() / "DCIM" / "vexa").string());
}

}  // namespace
