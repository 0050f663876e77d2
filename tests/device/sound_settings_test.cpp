// The music and sound switches, the background music and the sound helpers.
#include "device/sound_settings.hpp"

#include "device/device_world.hpp"
#include "platform/headless/recording_audio.hpp"
#include "state/app_state.hpp"

namespace devtest {
namespace {

using game::AppController;

// Both switches start with scene-set.png, which is neither their on nor their off picture, so a
// test can tell a sprite chosen by the script from one left alone.
std::string menu_scene() {
  return std::string("[") + kCamera + R"(,
    {"name": "Music", "components": [
       {"type": "SpriteRenderer", "sprite": "ui/scene-set.png"},
       {"type": "BoxCollider", "size": [2, 2]},
       {"type": "AudioSource", "clip": "sounds/click.wav"},
       {"type": "MusicOn", "Mon": "ui/music-on.png", "Moff": "ui/music-off.png"}]},
    {"name": "SoundButton", "components": [
       {"type": "Image", "sprite": "ui/scene-set.png"},
       {"type": "SoundOn", "Son": "ui/sound-on.png", "Soff": "ui/sound-off.png"}]},
    {"name": "Effect", "components": [{"type": "AudioSource", "clip": "sounds/pop.wav"}]},
    {"name": "Player", "components": [{"type": "PlayAudio", "toPlay": "/Effect", "isAwakeOn": false}]},
    {"name": "Dialog", "active": false, "components": [{"type": "dialougeC"}]}])";
}

class SoundSettingsTest : public DeviceWorld {
 protected:
  void SetUp() override {
    DeviceWorld::SetUp();
    write_scenes({{"01 Meniu", menu_scene()}});
  }
  // The cast is unchecked: it holds only while the engine built by start uses RecordingAudio.
  engine::RecordingAudio& audio() { return static_cast<engine::RecordingAudio&>(world().audio()); }
  // Counts the events recorded for one object path and one kind; the default kind counts starts of
  // playback.
  int plays(const std::string& source, const std::string& kind = "play") {
    int n = 0;
    for (auto& ev : audio().events()) n += ev.source == source && ev.kind == kind;
    return n;
  }
  std::string music_sprite() {
    return world().find_path("/Music")->require<engine::SpriteRenderer>().sprite->name;
  }
};

TEST_F(SoundSettingsTest, MusicSwitchFollowsTheStoredValueAtStart) {
  struct Case {
    int stored;
    const char* sprite;
    bool music_flag;
    int plays;
  };
  // The stored value is inverted: 1 means off and 0 means on. Any other value, here 2, matches
  // neither, so the scene's sprite stays, the flag keeps its initial true and nothing plays.
  for (const Case c : {Case{1, "ui/music-off.png", false, 0}, Case{0, "ui/music-on.png", true, 1},
                       Case{2, "ui/scene-set.png", true, 0}}) {
    SCOPED_TRACE(c.stored);
    // Each case needs a device without preferences and fresh statics, because isMusic would
    // otherwise carry over from the case before. The engine goes first, since it works on the
    // folder being deleted.
    engine_.reset();
    fs::remove_all(root_ / "device");
    engine::Registry::instance().reset_statics();
    {
      engine::EngineConfig cfg;
      cfg.assets_root = root_ / "assets";
      cfg.device_root = root_ / "device";
      // A throwaway engine writes the preference and is destroyed at the end of this statement, so
      // the value is stored before start opens the same device folder.
      app::make_engine(cfg)->services().prefs().set_int("music", c.stored);
    }
    start();
    // No frame has been stepped, so the switch must have applied the stored value by the time
    // start returns.
    EXPECT_EQ(music_sprite(), c.sprite);
    EXPECT_EQ(AppController::isMusic, c.music_flag);
    EXPECT_EQ(plays("/Music"), c.plays);
  }
}

TEST_F(SoundSettingsTest, PressingTheMusicSwitchTogglesAndIsIgnoredUnderADialog) {
  auto& e = start();
  e.step();
  // Nothing is stored on a new device and music starts on, so the first press turns it off and
  // stores 1.
  tap("/Music");
  EXPECT_FALSE(AppController::isMusic);
  EXPECT_EQ(engine::prefs().get_int("music"), 1);
  EXPECT_EQ(music_sprite(), "ui/music-off.png");
  e.find_path("/Dialog")->set_active(true);
  ASSERT_TRUE(AppController::isDialogue);
  tap("/Music");
  // Still false from the first press; had the press under the dialog counted, the flag would be
  // true again.
  EXPECT_FALSE(AppController::isMusic);
  e.find_path("/Dialog")->set_active(false);
  tap("/Music");
  EXPECT_TRUE(AppController::isMusic);
  EXPECT_EQ(engine::prefs().get_int("music"), 0);
}

TEST_F(SoundSettingsTest, SoundOffMakesPlayAudioAndStopAudioDoNothing) {
  auto& e = start();
  e.step();
  auto& player = e.find_path("/Player")->require<game::PlayAudio>();
  player.playAudio();
  EXPECT_EQ(plays("/Effect"), 1);
  e.find_path("/SoundButton")->require<game::SoundOn>().Sound();
  EXPECT_FALSE(AppController::isSound);
  EXPECT_EQ(engine::prefs().get_int("sound"), 1);
  // With sound off neither call may reach the audio: the count stays at the one earlier play and
  // no stop is recorded. The effect that was already playing therefore goes on, as the last check
  // shows.
  player.playAudio();
  player.stopAudio();
  EXPECT_EQ(plays("/Effect"), 1);
  EXPECT_EQ(plays("/Effect", "stop"), 0);
  EXPECT_TRUE(e.find_path("/Effect")->require<engine::AudioSource>().is_playing());
}

TEST_F(SoundSettingsTest, DialogFlagFollowsTheLastActivationOrDeactivation) {
  write_scenes(
      {{"m", std::string("[") + kCamera +
                 R"(, {"name": "A", "active": false, "components": [{"type": "dialougeC"}]},
                               {"name": "B", "active": false, "components": [{"type": "dialougeC"}]}])"}});
  auto& e = start();
  e.find_path("/A")->set_active(true);
  e.find_path("/B")->set_active(true);
  EXPECT_TRUE(AppController::isDialogue);
  e.find_path("/A")->set_active(false);
  EXPECT_FALSE(AppController::isDialogue);  // B is still open: the flag follows the last change
}

class BackgroundMusicTest : public DeviceWorld {
 protected:
  void SetUp() override {
    DeviceWorld::SetUp();
    const std::string level =
        std::string("[") + kCamera +
        R"(, {"name": "GamePlayM", "components": [{"type": "SoundInit", "SoundClip": "sounds/music.ogg"}]}])";
    const std::string menu =
        std::string("[") + kCamera + R"(, {"name": "Reset", "components": [{"type": "Audio"}]}])";
    write_scenes({{"gameplay", level}, {"menu", menu}});
  }
  // Counts only root objects whose source both loops and plays, so a second surviving music object
  // would make it 2 and a stopped one would not count.
  int music_sources() {
    int n = 0;
    for (auto* r : world().roots())
      if (auto* s = r->get<engine::AudioSource>(); s && s->loop && s->is_playing()) ++n;
    return n;
  }
};

TEST_F(BackgroundMusicTest, OneLoopingSourceAcrossTwoEntriesOfTheLevelScene) {
  auto& e = start(0);
  ASSERT_EQ(music_sources(), 1);
  auto& src = *e.find_path("/GamePlayM")->get<engine::AudioSource>();
  EXPECT_FLOAT_EQ(src.volume, 0.2f);
  // The first GamePlayM outlives the reload while the scene file brings another. The count must
  // stay 1: 2 would be doubled music, 0 would be music cut off by the reload.
  e.load_scene("gameplay");
  e.step();
  EXPECT_EQ(music_sources(), 1);
  EXPECT_TRUE(game::SoundInit::AudioBegin);
}

TEST_F(BackgroundMusicTest, DestroyingGamePlayMLetsTheMusicStartAfresh) {
  auto& e = start(0);
  e.load_scene("menu");
  e.step();  // the menu's Audio finds the surviving GamePlayM and destroys it
  e.step();
  // AudioBegin has to fall back to false here, or the SoundInit of the next level scene would take
  // the music as already running and stay silent.
  EXPECT_FALSE(game::SoundInit::AudioBegin);
  EXPECT_EQ(music_sources(), 0);
  e.load_scene("gameplay");
  e.step();
  EXPECT_EQ(music_sources(), 1);
}

}  // namespace
}  // namespace devtest
