// The level-play manager (counters, hints, pause, scene changes) and the
// typewriter text of questions and hints.
#include "ads/ad_manager.hpp"
#include "level/game_play_manager.hpp"
#include "level/level_world.hpp"
#include "level/type_writer_effect.hpp"

namespace leveltest {
namespace {

using game::AppController;
using game::GameManager;
using game::GamePlayManager;

// The text sits inside the hint panel, so it is inactive, and cannot type, until the panel is
// shown.
constexpr const char* kTapHint = "/Levels/Tap/Hint/Panel/Text";
constexpr int kHalfSecond = 30;  // frames of the 0.5 s wait before a scene change

class Manager : public LevelWorld {
 protected:
  GamePlayManager& manager() { return get<GamePlayManager>("/GamePlayManager"); }
  int hints() { return prefs().get_int("hints"); }
  int clicks() { return sounds("/GamePlayManager", "sounds/click.wav"); }
};

// Levels count from 0 and captions from 1: kTap is the first level and reads "Level 1".
TEST_F(Manager, StartShowsTheCaptionTheCoinsAndTheHints) {
  struct Case {
    int level;
    const char* caption;
  } cases[] = {{kTap, "Level 1"}, {kDrip, "Level 6"}, {kWide, "Level 7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    fresh();
    launch(c.level);
    prefs().set_int("coins", 40);
    prefs().set_int("hints", 3);
    step();
    EXPECT_EQ(text("/HUD/Level"), c.caption);
    EXPECT_EQ(text("/HUD/LevelShadow"), c.caption);
    EXPECT_EQ(text("/HUD/Coins"), "40");
    EXPECT_EQ(text("/HUD/Hints"), "3");
    EXPECT_EQ(GamePlayManager::Instance.get(), &manager());
    prefs().set_int("coins", 55);  // e.g. a reward: the next frame shows it
    step();
    EXPECT_EQ(text("/HUD/Coins"), "55");
  }
}

TEST_F(Manager, HintButtonsFollowTheHintCountEveryFrame) {
  launch();
  prefs().set_int("hints", 0);
  step();
  EXPECT_FALSE(active("/HUD/Hint"));
  EXPECT_TRUE(active("/HUD/VideoHint"));
  manager().ShowHintAD();
  EXPECT_TRUE(active("/HUD/Hint"));
  EXPECT_FALSE(active("/HUD/VideoHint"));
  step();  // the frame sets both again from the count
  EXPECT_FALSE(active("/HUD/Hint"));
  EXPECT_TRUE(active("/HUD/VideoHint"));
  prefs().set_int("hints", 1);  // a hint reward
  step();
  EXPECT_TRUE(active("/HUD/Hint"));
  EXPECT_FALSE(active("/HUD/VideoHint"));
  EXPECT_EQ(text("/HUD/Hints"), "1");
}

// The first press pays and a later press in the same scene is free: 3 goes to 2 and stays there.
TEST_F(Manager, ATextHintCostsOneHintPerLoadOfTheScene) {
  launch();
  prefs().set_int("hints", 3);
  step(3);
  click("/HUD/Hint");
  EXPECT_TRUE(active("/Levels/Tap/Hint/Panel"));
  EXPECT_EQ(hints(), 2);
  EXPECT_EQ(text("/HUD/Hints"), "2");
  click("/HUD/Hint");
  EXPECT_EQ(hints(), 2);
  // Each press emptied the text and began a typing; both append side by side.
  EXPECT_EQ(text(kTapHint), "A");
  // Three frames are the 0.05 s wait between characters. Both typings began in the same frame, so
  // each step(3) adds one character from each: two line breaks, then two Bs.
  step(3);
  EXPECT_EQ(text(kTapHint), "A\n\n");
  step(3);
  EXPECT_EQ(text(kTapHint), "A\n\nBB");

  launch();  // a new load of the level scene pays again
  step();
  click("/HUD/Hint");
  click("/HUD/Hint");
  // The phone kept its 2 hints across the launch, and the pair of presses took one: 2 - 1 = 1.
  EXPECT_EQ(hints(), 1);
}

// Where the hint is an Animator, HintUse switches it on and takes nothing from the count, however
// often it is called: three calls leave 2 at 2.
TEST_F(Manager, AnAnimatedHintIsAlwaysFree) {
  launch(kNumber);
  prefs().set_int("hints", 2);
  step();
  for (int i = 0; i < 3; ++i) manager().HintUse();
  EXPECT_TRUE(get<engine::Animator>("/Levels/Number/Hint").enabled());
  EXPECT_EQ(hints(), 2);
  EXPECT_EQ(text("/HUD/Hints"), "2");
}

// The wait follows the character, so the text changes in frames 0, 3 and 6 after the call, and the
// routine lives on to frame 9.
TEST_F(Manager, TypingWaitsTimerSecondsAfterEachCharacter) {
  launch();
  prefs().set_int("hints", 1);
  step(3);
  // Taken before the hint, so that routines the scene already runs count on both sides; the typing
  // is the one extra.
  const size_t before = game->running_routines();
  manager().HintUse();
  EXPECT_EQ(text(kTapHint), "A");  // the first character is there at once
  step(2);
  EXPECT_EQ(text(kTapHint), "A");
  step();  // 0.05 s
  EXPECT_EQ(text(kTapHint), "A\n");
  step(2);
  EXPECT_EQ(text(kTapHint), "A\n");
  step();  // 0.1 s
  EXPECT_EQ(text(kTapHint), "A\nB");
  step(2);
  EXPECT_EQ(game->running_routines(), before + 1);
  step();  // 0.15 s: the wait after the B is over
  EXPECT_EQ(game->running_routines(), before);
  EXPECT_EQ(text(kTapHint), "A\nB");
}

// Deactivating the panel ends the typing for good but leaves the characters typed so far. The next
// HintUse shows the panel, empties the text and begins at the first character.
TEST_F(Manager, HidingThePanelKeepsThePartialTextAndTheNextHintTypesAfresh) {
  launch();
  prefs().set_int("hints", 2);
  step(3);
  manager().HintUse();
  step(3);
  obj("/Levels/Tap/Hint/Panel").set_active(false);
  step(10);
  EXPECT_EQ(text(kTapHint), "A\n");
  manager().HintUse();
  EXPECT_TRUE(active("/Levels/Tap/Hint/Panel"));
  EXPECT_EQ(text(kTapHint), "A");
  step(6);
  EXPECT_EQ(text(kTapHint), "A\nB");
  EXPECT_EQ(hints(), 1);
}

// ShowText clears the text whether or not a typing can run. On an inactive object none starts, and
// activating the object later does not catch up on it.
TEST_F(Manager, ShowTextOnAnInactiveObjectOnlyEmptiesTheText) {
  play();
  auto& typing = get<game::TypeWriterEffect>(kTapHint);
  get<engine::UiText>(kTapHint).set_text("old");
  typing.ShowText();  // the panel is still hidden
  EXPECT_EQ(text(kTapHint), "");
  obj("/Levels/Tap/Hint/Panel").set_active(true);
  step(10);
  EXPECT_EQ(text(kTapHint), "");
}

// The typing works on the text it took at the start, so a later change of StringText does not
// reach it. A slash is typed as a line break.
TEST_F(Manager, TheTypingTakesTheTextAsItWasWhenItBegan) {
  play();
  obj("/Levels/Tap/Hint/Panel").set_active(true);
  auto& typing = get<game::TypeWriterEffect>(kTapHint);
  typing.StringText = "h\xC3\xA9/";  // a two-byte character is typed whole
  typing.ShowText();
  typing.StringText = "xyz";
  EXPECT_EQ(text(kTapHint), "h");
  step(3);
  EXPECT_EQ(text(kTapHint), "h\xC3\xA9");
  step(3);
  EXPECT_EQ(text(kTapHint), "h\xC3\xA9\n");
  step(30);
  EXPECT_EQ(text(kTapHint), "h\xC3\xA9\n");
}

// The waits run on scaled time. At scale 0 the first character still appears, since it needs no
// wait, but the second does not come due until Resume.
TEST_F(Manager, NoCharacterIsTypedWhileTheGameIsPaused) {
  launch();
  prefs().set_int("hints", 1);
  step(3);
  click("/HUD/Pause");
  EXPECT_EQ(game->time_scale(), 0.0f);
  manager().HintUse();
  step(60);
  EXPECT_EQ(text(kTapHint), "A");
  click("/HUD/Resume");
  EXPECT_EQ(game->time_scale(), 1.0f);
  step(3);
  EXPECT_EQ(text(kTapHint), "A\n");
}

// The key is the new level's index plus one, the number in its caption. Moving on to kDrag writes
// "4", and no "3" appears for the level being left.
TEST_F(Manager, MoveNextAdvancesAndWritesOneUnderTheNextKeyUnlessItHoldsExactlyOne) {
  enum Stored { kAbsent, kIntZero, kIntTwo, kIntOne, kFloatOne };
  for (Stored stored : {kAbsent, kIntZero, kIntTwo, kIntOne, kFloatOne}) {
    SCOPED_TRACE(stored);
    fresh();
    play(kWord);
    if (stored == kIntZero) prefs().set_int("4", 0);
    if (stored == kIntTwo) prefs().set_int("4", 2);
    if (stored == kIntOne) prefs().set_int("4", 1);
    if (stored == kFloatOne) prefs().set_float("4", 1.0f);  // reads as 0 for an int: not exactly 1
    manager().MoveNext();
    EXPECT_EQ(AppController::levelNum, kDrag);
    // The comparison covers the stored type too, so the float 1 must have been replaced by the int
    // 1.
    EXPECT_EQ(prefs().lookup("4"), std::optional<engine::PrefValue>(1));
    EXPECT_FALSE(prefs().has_key("3"));
  }
}

// After the last level the index wraps to 0, so the key written is "1".
TEST_F(Manager, MoveNextOnTheLastLevelStartsOverAtTheFirst) {
  play(kWide);
  obj("/Dialogs/Win").set_active(true);
  click("/Dialogs/Win/Next");
  EXPECT_EQ(AppController::levelNum, 0);
  EXPECT_EQ(prefs().get_int("1"), 1);
  step(kHalfSecond + 1);  // the reload, and the new scene's first frame
  EXPECT_TRUE(active("/Levels/Tap"));
  EXPECT_FALSE(active("/Levels/Wide"));
  EXPECT_EQ(text("/HUD/Level"), "Level 1");
}

// The splash's ad manager, as a game that came through the splash has it,
// with an interstitial loaded and the network's frequency cap off, so every
// request the manager passes on shows one.
void bring_ad_manager(engine::Engine& game) {
  game.services().ads().set_interstitial_cap({});
  game.create_object("Ads").add<game::AdManager>().inter_ID = "test-inter";
  game.run_frames(70);  // its start, and the interstitial's load (1 s)
}

// Each scene change waits 0.5 s of game time; MoveNext and LoadScene keep a
// paused clock (and so their wait), SceneToload and the retry restart it.
// Each case runs with the splash's ad manager, which shows the interstitial
// asked for, and without one (the level scene started on its own), where
// the change goes on just the same and nothing is logged.
TEST_F(Manager, SceneChangesWaitHalfASecondResetTheCountdownAndAskForInterstitials) {
  struct Case {
    const char* name;
    void (*op)(GamePlayManager&);
    const char* goes_to;  // scene after the change
    bool resets_countdown;
    bool restarts_clock;
    bool asks_interstitial;
  } cases[] = {
      {"SceneToload", [](GamePlayManager& m) { m.SceneToload("Selection"); }, "Selection", true,
       true, true},
      {"MoveNext", [](GamePlayManager& m) { m.MoveNext(); }, "gameplay", true, false, true},
      {"LoadScene", [](GamePlayManager& m) { m.LoadScene("01 Meniu"); }, "01 Meniu", false, false,
       true},
      {"RetrySceneToload", [](GamePlayManager& m) { m.RetrySceneToload(); }, "gameplay", true, true,
       false},
  };
  for (const auto& c : cases) {
    for (bool with_ads : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (with_ads ? " with the ad manager" : " alone"));
      fresh();
      play();
      if (with_ads) bring_ad_manager(*game);
      engine::log().clear();
      GameManager::SecondsToEnd = 3;
      GameManager::IsGameOver = true;
      manager().PausedClicked(true);
      const engine::Ref<engine::SceneObject> old_levels = &obj("/Levels");
      c.op(manager());
      EXPECT_EQ(GameManager::SecondsToEnd, c.resets_countdown ? 0.0f : 3.0f);
      EXPECT_EQ(GameManager::IsGameOver, !c.resets_countdown);
      EXPECT_EQ(game->time_scale(), c.restarts_clock ? 1.0f : 0.0f);
      if (!c.restarts_clock) {
        step(120);
        EXPECT_TRUE(old_levels) << "a paused clock holds the wait";
        manager().PausedClicked(false);
      }
      step(kHalfSecond - 1);
      EXPECT_TRUE(old_levels);
      step();
      EXPECT_FALSE(old_levels);
      EXPECT_EQ(game->scene_name(), c.goes_to);
      EXPECT_EQ(game->services().ads().interstitials_shown(), with_ads && c.asks_interstitial);
      EXPECT_EQ(logged("Exception"), 0);
    }
  }
}

// HintUse, ClickPenalDown and PausedClicked each click once, so 3 is the full count. A music key
// of 0 is the on state, and 1 and 2 are equally silent.
TEST_F(Manager, ClickSoundsPlayOnlyWithMusicKeyZero) {
  for (int music : {0, 1, 2}) {
    SCOPED_TRACE(music);
    fresh();
    launch();
    prefs().set_int("music", music);
    prefs().set_int("hints", 5);
    step();
    manager().HintUse();
    manager().ClickPenalDown();
    manager().PausedClicked(false);
    EXPECT_EQ(clicks(), music == 0 ? 3 : 0);
  }
}

// Two switches decide on a sound: the isSound static, copied to the source's enabled state every
// frame, and the music key.
TEST_F(Manager, TheManagersSourceFollowsTheSoundSwitchEveryFrame) {
  launch();
  prefs().set_int("music", 1);  // start switches the source off ...
  AppController::isSound = true;
  step();  // ... and the frame after it switches it on again
  auto& source = get<engine::AudioSource>("/GamePlayManager");
  EXPECT_TRUE(source.enabled());
  AppController::isSound = false;
  // With the key at 0, the disabled source alone has to keep the two calls below silent.
  prefs().set_int("music", 0);
  step();
  EXPECT_FALSE(source.enabled());
  manager().playSound(1);
  manager().HintUse();
  EXPECT_EQ(sounds("/GamePlayManager", "sounds/right.wav"), 0);
  EXPECT_EQ(clicks(), 0);
}

// Clip number 1 means right, while 0 and 7 both give the wrong clip. A music key other than 0
// silences either.
TEST_F(Manager, PlaySoundPlaysTheRightClipForOneAndTheWrongOneOtherwise) {
  struct Case {
    int music, clipnumber;
    const char* clip;  // nullptr: silent
  } cases[] = {{0, 1, "sounds/right.wav"},
               {0, 0, "sounds/wrong.wav"},
               {0, 7, "sounds/wrong.wav"},
               {1, 1, nullptr},
               {3, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clipnumber);
    fresh();
    launch();
    prefs().set_int("music", c.music);
    step();
    manager().playSound(c.clipnumber);
    manager().playSound(c.clipnumber);  // one-shots play over each other
    int oneshots = 0;
    for (const auto& ev : audio())
      if (ev.source == "/GamePlayManager" && ev.kind == "oneshot") {
        ++oneshots;
        EXPECT_EQ(ev.clip, c.clip ? c.clip : "");
      }
    EXPECT_EQ(oneshots, c.clip ? 2 : 0);
  }
}

// PanelUp sets IsUp, without which ClickPenalDown plays no animation. Playing does not clear the
// flag, so two calls after PanelUp give two plays.
TEST_F(Manager, ThePanelAnimationPlaysOnlyOnceThePanelIsUp) {
  play();
  auto& anim = get<engine::Animator>("/GamePlayManager");
  manager().ClickPenalDown();
  EXPECT_EQ(anim.plays, 0);
  manager().PanelUp();
  manager().ClickPenalDown();
  manager().ClickPenalDown();
  EXPECT_EQ(anim.plays, 2);
  EXPECT_EQ(anim.state, "UI2");
  EXPECT_TRUE(manager().IsUp);
}

TEST_F(Manager, CloseVideoDialougeOpensTheLoseDialogWithItsFirstChoice) {
  play();
  manager().CloseVideoDialouge();
  EXPECT_TRUE(active("/Dialogs/Lose"));
  EXPECT_TRUE(active("/Dialogs/Lose/Choices/Watch"));
  EXPECT_FALSE(active("/Dialogs/Lose/Choices/Skip"));
}

// ShowAD fails on the missing ad manager. The press leaves RewardKey as it was, and the failure
// ends in the log rather than in the test.
TEST_F(Manager, AVideoHintWithoutAnAdManagerIsOneLoggedFailure) {
  play();
  GameManager::RewardKey = 0;
  click("/HUD/VideoHint");
  EXPECT_EQ(GameManager::RewardKey, 0);
  EXPECT_EQ(logged("Exception in GamePlayManager.ShowAD"), 1);
}

}  // namespace
}  // namespace leveltest
