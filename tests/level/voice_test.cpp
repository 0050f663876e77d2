// Spoken lines in the shipped level scene: what the scene's voice source
// plays (the recording audio keeps every play, stop and volume change), what
// the log says was spoken, and how speech meets the sound switch, the music,
// other lines and the end of the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "level/game_play_manager.hpp"
#include "level/type_writer_effect.hpp"
#include "level/voice_over.hpp"
#include "platform/api.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/services/every_service.hpp"
#include "state/app_state.hpp"
#include "support/build_contents.hpp"
#include "support/object_at.hpp"
#include "support/service_modes.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using game::VoiceOver;

// The recorded audio events name their source by the same scene path that find_path takes, so
// these constants serve both to look objects up and to filter events.
constexpr const char* kVoice = "/Voice";
constexpr const char* kMusic = "/GamePlayM";
constexpr const char* kQuestion = "/Levels/Level01/Question/Text";
constexpr float kMusicVolume = 0.2f;  // SoundInit's level

// Every test boots its own engine on its own temporary phone directory. The event list and the log
// keep growing through a test, so checks either count from the start or compare with a size taken
// earlier.
class Voice : public ::testing::Test {
 protected:
  // Static game state and the log outlive one engine. A test may leave isSound off, and logged()
  // searches the whole log, so leftovers of the previous test would change the results of the
  // next.
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }
  void TearDown() override { game.reset(); }

  // Level 1 of the shipped level scene on a fresh phone, first frame run.
  void open_level1() { open("gameplay"); }
  // level_index counts from 0: 86 opens Level87 and 71 opens Level72. It has to be set before
  // boot. One frame has already run on return, so a test that must prepare the scene before its
  // first frame boots by itself.
  void open(const char* scene, int level_index = 0) {
    game::AppController::levelNum = level_index;
    app::Options o;
    o.device_root = phone_.path();
    o.scene = scene;
    std::string error;
    game = app::boot(o, error);
    ASSERT_TRUE(game) << error;
    game->step();
  }

  // The cast is not checked at run time: it relies on boot having installed the recording audio.
  const std::vector<engine::RecordingAudio::Event>& audio() {
    return static_cast<engine::RecordingAudio&>(game->audio()).events();
  }
  // The clips the voice source started, in order, and whether each was heard.
  std::vector<std::string> spoken(bool audible_only = true) {
    // With audible_only false, plays that could not be heard count as well. An empty result then
    // proves that no clip was started at all, which is stronger than silence.
    std::vector<std::string> out;
    for (const auto& ev : audio())
      if (ev.source == kVoice && ev.kind == "play" && (ev.audible || !audible_only))
        out.push_back(ev.clip);
    return out;
  }
  int events(std::string_view source, std::string_view kind) {
    int n = 0;
    for (const auto& ev : audio()) n += ev.source == source && ev.kind == kind;
    return n;
  }
  // Takes the whole sentence from the writer, not the UiText, whose content depends on how far the
  // typing has got. Clip names are made from the whole sentence.
  std::string typed(const std::string& path) {
    return testsupport::object_at(*game, path).require<game::TypeWriterEffect>().StringText;
  }
  engine::AudioSource& music() {
    return testsupport::object_at(*game, kMusic).require<engine::AudioSource>();
  }
  // Looks the component up afresh at each call, so after a scene change it gives the voice of the
  // new scene; a reference kept from before must not be used.
  VoiceOver& voice() { return testsupport::object_at(*game, kVoice).require<VoiceOver>(); }
  // Matches a part of any line logged since SetUp. Tests put quotes around a short word, as in
  // "MIA" or "Try again", to match the whole spoken text and not a piece of a longer one.
  static bool logged(std::string_view part) {
    for (const auto& l : engine::log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  testsupport::TempDir phone_;
  std::unique_ptr<engine::Engine> game;
};

TEST(VoiceNames, TextsAreKeyedAsShownWithLineBreaksAsSpaces) {
  // Slash and newline both count as a space, runs of spaces shrink to one and the ends are
  // trimmed: in the third case the two spaces, slash and space between the words become a single
  // space. Empty text stays empty.
  struct Case {
    const char* shown;
    const char* key;
  } cases[] = {
      {"Tap the biggest/animal!", "Tap the biggest animal!"},
      {"Oops!\nNot this one.", "Oops! Not this one."},
      {"  Two  / spaces \n", "Two spaces"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VoiceOver::Normalise(c.shown), c.key) << c.shown;
    // ClipFor has to normalise by itself, so that the text as shown and its key lead to the same
    // recording.
    EXPECT_EQ(VoiceOver::ClipFor(c.shown), VoiceOver::ClipFor(c.key));
  }
  // Without this, a ClipFor that gave one name to everything would pass the loop above.
  EXPECT_NE(VoiceOver::ClipFor("Where is the cat?"), VoiceOver::ClipFor("Where is the dog?"));
}

// The game and the recorder (tools/voice) must name every recording alike.
TEST(VoiceNames, EveryManifestLineIsWhereTheGameLooks) {
  const fs::path assets = PR_SOURCE_ASSETS_DIR;
  std::ifstream in(assets / "voice" / "manifest.json");
  ASSERT_TRUE(in) << "assets/voice/manifest.json is missing";
  const auto manifest = nlohmann::json::parse(in);
  // An empty list would let the loop below pass without checking a single recording.
  ASSERT_FALSE(manifest["lines"].empty());
  for (const auto& line : manifest["lines"]) {
    const std::string text = line["text"];
    EXPECT_EQ(VoiceOver::ClipFor(text), line["file"].get<std::string>()) << text;
    EXPECT_TRUE(fs::is_regular_file(assets / line["file"].get<std::string>())) << text;
  }
}

TEST_F(Voice, Level1SpeaksItsQuestionOnceTypingHasBegunAndLowersTheMusic) {
  open_level1();
  const std::string question = VoiceOver::ClipFor(typed(kQuestion));
  game->run_frames(2);
  ASSERT_EQ(spoken(), std::vector<std::string>{question});
  EXPECT_TRUE(logged("voice: \"Tap the biggest animal!\""));
  EXPECT_TRUE(voice().IsSpeaking());
  EXPECT_FALSE(game->find_path(kQuestion)->get<engine::UiText>()->text.empty());
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume * voice().musicWhileSpeaking);
  // A single volume event means the music drops in one step, not in a fade; the second one,
  // counted below, is its return.
  EXPECT_EQ(events(kMusic, "volume"), 1);

  game->run_frames(6 * 60);  // the line is shorter than 6 s
  EXPECT_FALSE(voice().IsSpeaking());
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume);
  EXPECT_EQ(events(kMusic, "volume"), 2);
  EXPECT_EQ(spoken().size(), 1u) << "a line is said once";
}

// What the screen says is not spoken while a full-screen ad or the custom
// interstitial hides it: the question starts once the cover is gone.
TEST_F(Voice, TheQuestionWaitsWhileAnInterstitialCoversTheScreen) {
  // Booted by hand because open() would run the first frame, and the question could start before
  // the services are configured and its text is hidden.
  game::AppController::levelNum = 0;
  app::Options o;
  o.device_root = phone_.path();
  o.scene = "gameplay";
  std::string error;
  game = app::boot(o, error);
  ASSERT_TRUE(game) << error;
  game->services().configure(testsupport::without_child_guards());  // an ad at once
  testsupport::build_all_contents(*game->find_path("/Levels/Level01"));  // built before shown
  const std::string question = VoiceOver::ClipFor(typed(kQuestion));
  engine::SceneObject& text = *game->find_path(kQuestion);
  text.set_active(false);  // shown again once the ad is up
  // The ad network's interstitial, as the move to the next level shows it.
  engine::AdNetwork& ads = game->services().ads();
  ads.initialize(nullptr);
  // Starting the network and loading the ad take some frames. Both waits have a limit, so a
  // service that does not answer fails the assertion after the loop instead of hanging the test.
  for (int i = 0; i < 10 && !ads.initialized(); ++i) game->run_frames(1);
  ASSERT_TRUE(ads.initialized());
  auto ad = ads.create_interstitial("test-unit");
  ad->load({});
  for (int i = 0; i < 300 && !ad->is_loaded(); ++i) game->run_frames(1);
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  game->run_frames(1);
  text.set_active(true);
  // Uncovered, the question starts within about three frames, so 30 leave it ample time to break
  // the rule.
  game->run_frames(30);
  // Checks that the ad still covers the screen; otherwise the silence tested next would prove
  // nothing.
  ASSERT_NE(ads.overlay().full, engine::AdOverlay::Full::None);
  EXPECT_TRUE(spoken(false).empty()) << "the question spoke under the ad";
  ASSERT_TRUE(ads.finish());
  game->run_frames(3);
  // The line was held back, not dropped: it plays once the ad is finished, without the text being
  // shown again.
  EXPECT_EQ(spoken(), std::vector<std::string>{question});

  // The custom interstitial of the cross-promotion covers it the same way.
  text.set_active(false);
  game::AppController::customInterstitialShown = true;
  text.set_active(true);
  game->run_frames(30);
  EXPECT_EQ(spoken().size(), 1u);
  game::AppController::customInterstitialShown = false;
  game->run_frames(2);
  EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(Voice, SoundSwitchedOffKeepsItSilentAndSwitchingOffStopsALine) {
  game::AppController::isSound = false;
  open_level1();
  game->run_frames(10);
  EXPECT_TRUE(spoken(false).empty());
  // The opening quote matters: it picks out lines that were spoken, not the "no recording of"
  // message, which also begins with "voice: ".
  EXPECT_FALSE(logged("voice: \""));
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume);

  game::AppController::isSound = true;
  game->find_path(kQuestion)->get<game::SpeakOnShow>()->Speak();
  // No frame runs between Speak and this check, so the clip must start within the call itself.
  ASSERT_EQ(spoken().size(), 1u);
  game::AppController::isSound = false;
  // Clearing the flag does nothing at once; the voice acts on it during the next frame.
  game->step();
  EXPECT_EQ(events(kVoice, "stop"), 1);
  EXPECT_FALSE(voice().IsSpeaking());
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume);
}

TEST_F(Voice, AHintStopsTheQuestionAndTheSpeakerButtonSaysItAgain) {
  open_level1();
  // Set after the boot, so the stored hint count takes effect on the next frame.
  game->services().prefs().set_int("hints", 1);
  game->step();  // the hint button shows
  ASSERT_EQ(spoken().size(), 1u);
  game->find_path("/HUD/Bar/Hint")->get<engine::UiButton>()->click();
  game->run_frames(2);
  const std::string hint = VoiceOver::ClipFor(typed("/Levels/Level01/Hint/Panel/Text"));
  ASSERT_EQ(spoken().size(), 2u);
  EXPECT_EQ(spoken()[1], hint);
  EXPECT_EQ(events(kVoice, "stop"), 1) << "the question stops before the hint starts";
  // Volume events alternate between lowering and restoring, so an odd count means the last one
  // lowered the music: 1 if it stayed low throughout, 3 if it rose and fell again between the two
  // lines.
  EXPECT_EQ(events(kMusic, "volume") % 2, 1) << "the music stays low while the hint is said";
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume * voice().musicWhileSpeaking);

  // Closing the hint stops it; the speaker button says the question again.
  game->find_path("/Levels/Level01/Hint/Panel/Close")->get<engine::UiButton>()->click();
  game->step();
  EXPECT_FALSE(voice().IsSpeaking());
  game->find_path(kQuestion + std::string("/Speaker"))->get<engine::UiButton>()->click();
  ASSERT_EQ(spoken().size(), 3u);
  EXPECT_EQ(spoken()[2], spoken()[0]);
}

TEST_F(Voice, TheSceneEndStopsTheLineAndGivesTheMusicItsLevelBack) {
  open_level1();
  game->step();
  ASSERT_TRUE(voice().IsSpeaking());
  game->load_scene("Selection");
  // The old scene ends and the new one comes in during this frame. The new scene's title is not
  // spoken until the frame after, so the music can be seen at its full level in between.
  game->step();
  EXPECT_EQ(events(kVoice, "stop"), 1);
  ASSERT_NE(game->find_path(kMusic), nullptr) << "the music outlives the level scene";
  EXPECT_FLOAT_EQ(music().volume, kMusicVolume);
  EXPECT_EQ(events(kMusic, "volume"), 2) << "lowered once, then back";

  game->step();  // the level map says its title, and lowers the music again
  EXPECT_TRUE(logged("voice: \"Pick a riddle!\""));
  EXPECT_FLOAT_EQ(music().volume,
                  kMusicVolume * game->find_path(kVoice)->get<VoiceOver>()->musicWhileSpeaking);
}

TEST_F(Voice, TheMenuGreetsAndLowersItsOwnMusic) {
  open("01 Meniu");
  game->run_frames(2);
  ASSERT_EQ(spoken(), std::vector<std::string>{
                          VoiceOver::ClipFor("Pocket Riddles! Tap the green button to play.")});
  auto& menu_music = *game->find_path("/Music")->get<engine::AudioSource>();
  EXPECT_TRUE(menu_music.is_playing());
  EXPECT_FLOAT_EQ(menu_music.volume, kMusicVolume * voice().musicWhileSpeaking);
  // Ten seconds at 60 frames a second, enough for the greeting to end and the music to come back.
  game->run_frames(10 * 60);
  EXPECT_FLOAT_EQ(menu_music.volume, kMusicVolume);
}

TEST_F(Voice, TheQuitDialogSaysItsQuestionThenYesAndNo) {
  open("01 Meniu");
  game->find_path("/Canvas/Quit")->set_active(true);
  game->run_frames(10 * 60);
  // Only the last three lines are compared, since the menu's own greeting may have been started
  // before them. The size check keeps end() - 3 inside the list.
  const std::vector<std::string> said = spoken();
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(said.end() - 3, said.end()),
            (std::vector<std::string>{VoiceOver::ClipFor("Leave the game?"),
                                      VoiceOver::ClipFor("Yes"), VoiceOver::ClipFor("No")}));
}

TEST_F(Voice, ADialogSaysTheTextsItShowsAndNoHiddenFace) {
  open_level1();
  game->run_frames(2);  // the question is read first
  game::GamePlayManager::Instance->CloseVideoDialouge();
  game->run_frames(2);
  game->run_frames(6 * 60);
  const std::vector<std::string> said = spoken();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
            (std::vector<std::string>{VoiceOver::ClipFor("Look again./You can do it!"),
                                      VoiceOver::ClipFor("Play on")}))
      << "the shown face and its button";
  EXPECT_FALSE(logged("Oops!")) << "the hidden face is not read";
  EXPECT_FALSE(logged("\"Try again\"")) << "nor its button";

  // The win dialog: its title, then the sentence that says why the answer
  // was right; the coin counter is not read.
  const size_t before = spoken().size();
  game->find_path("/WinCanvas/Win")->set_active(true);
  game->run_frames(15 * 60);
  const std::vector<std::string> all = spoken();
  const std::vector<std::string> win(all.begin() + static_cast<long>(before), all.end());
  EXPECT_EQ(win, (std::vector<std::string>{
                     VoiceOver::ClipFor("Well done!"),
                     VoiceOver::ClipFor("The elephant is far away:/it is the biggest animal!"),
                     VoiceOver::ClipFor("Home"), VoiceOver::ClipFor("Start again"),
                     VoiceOver::ClipFor("Next riddle")}))
      << "then the words of its icon buttons";
}

// Level 87 asks "What has hands but can not clap?" and offers four words.
TEST_F(Voice, TheAnswerWordsAreReadAfterTheQuestionEachButtonLitAsItIsSaid) {
  open("gameplay", 86);
  const std::string row = "/Levels/Level87/Answer/Buttons/A";
  const std::vector<std::string> labels = {"Baby", "Clock", "Monkey", "Bear"};
  std::vector<std::string> want = {VoiceOver::ClipFor(typed("/Levels/Level87/Question/Text"))};
  for (const std::string& l : labels) want.push_back(VoiceOver::ClipFor(l));
  // Sizes at rest, taken before any word is said. The list counts from 0 and the buttons from 1,
  // hence the i - 1 below.
  std::vector<engine::Vec3> rest;
  for (int i = 1; i <= 4; ++i)
    rest.push_back(game->find_path(row + std::to_string(i))->local_scale());

  // Frame by frame: while word i plays, button i (and no other) is grown.
  std::vector<int> lit_while_word(5, 0);
  // Runs while the voice is speaking, for 20 seconds at most. The first three frames run
  // regardless, because the question may not have started yet and the loop would end at once.
  for (int frame = 0; frame < 20 * 60 && (frame < 3 || voice().IsSpeaking()); ++frame) {
    game->step();
    const size_t said = spoken().size();
    for (int i = 1; i <= 4; ++i) {
      const engine::Vec3 s = game->find_path(row + std::to_string(i))->local_scale();
      // A button counts as lit when it is more than a tenth wider than at rest.
      if (s.x > rest[static_cast<size_t>(i - 1)].x * 1.1f) {
        EXPECT_EQ(said, static_cast<size_t>(i + 1))
            << "button " << i << " lit while line " << said << " plays";
        ++lit_while_word[static_cast<size_t>(i)];
      }
    }
  }
  EXPECT_EQ(spoken(), want);
  // The loop above only proves that no button is lit at the wrong time; a row that never lit would
  // pass it, so each button must have been lit for at least one frame.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_GT(lit_while_word[static_cast<size_t>(i)], 0)
        << labels[static_cast<size_t>(i - 1)] << " was lit";
    EXPECT_EQ(game->find_path(row + std::to_string(i))->local_scale().x,
              rest[static_cast<size_t>(i - 1)].x)
        << "and is back to its size";
  }
}

// Level 72: the cat's name is painted on its bowl; tapping the bowl says it.
TEST_F(Voice, APaintedWordIsSaidWhenItsPictureIsTappedNotWhenShown) {
  open("gameplay", 71);
  game->run_frames(2);
  EXPECT_FALSE(logged("\"MIA\"")) << "the level opens with its question only";
  // Calls the component directly in place of a tap, so this covers what the word says, not the
  // touch that leads to it.
  game->find_path("/Levels/Level72/Bowl Says/Word")->get<game::SpeakOnShow>()->Speak();
  ASSERT_FALSE(spoken().empty());
  EXPECT_EQ(spoken().back(), VoiceOver::ClipFor("MIA"));
}

TEST_F(Voice, ATextWithoutARecordingIsLoggedAndSkipped) {
  open_level1();
  game->step();
  const size_t before = spoken().size();
  auto* question = game->find_path(kQuestion);
  // Speak reads the writer's text at the moment of the call, so replacing the string is enough to
  // ask for a line that has no clip.
  question->get<game::TypeWriterEffect>()->StringText = "A riddle nobody recorded";
  question->get<game::SpeakOnShow>()->Speak();
  EXPECT_TRUE(logged("voice: no recording of \"A riddle nobody recorded\""));
  // The missing clip must not reach the audio as a play, and the question must not be said again
  // in its place.
  EXPECT_EQ(spoken().size(), before);
  EXPECT_FALSE(voice().IsSpeaking()) << "the new line stopped the old one even so";
  game->run_frames(3);  // and the game goes on
}

}  // namespace
