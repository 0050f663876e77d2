// Level completion: the dialog check with its stars, the coin count-up, the
// star reveal, the effect chooser and the scene-loading sprite button.
#include "level/coin_multiplier.hpp"
#include "level/dialog_check.hpp"
#include "level/level_change.hpp"
#include "level/level_world.hpp"
#include "level/star_fx_controller.hpp"
#include "level/vfx_controller.hpp"
#include "navigation/terminate_scene.hpp"

namespace leveltest {
namespace {

using engine::TouchPhase;
using engine::Vec3;
using game::AppController;

// Starts the gameplay scene for each test, and the fixtures for the star reveal, the effects and
// the sprite button build on it. Most dialog checks need no step, because opening or closing a
// dialog with set_active takes effect within the call.
class Completion : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    play();
  }
  int dialogs_order() { return get<engine::Canvas>("/Dialogs").sortingOrder; }
  std::vector<bool> lit() {
    std::vector<bool> out;
    for (const char* s : {"/Dialogs/Win/Stars/Star1/Lit", "/Dialogs/Win/Stars/Star2/Lit",
                          "/Dialogs/Win/Stars/Star3/Lit"})
      out.push_back(active(s));
    return out;
  }
  // Later matches overwrite earlier ones, so the newest event of that source is returned, or null
  // when it made no sound. The pointer is borrowed from the recording, so read it before the game
  // runs on.
  const engine::RecordingAudio::Event* last_sound(std::string_view source) {
    const engine::RecordingAudio::Event* found = nullptr;
    for (const auto& ev : audio())
      if (ev.source == source) found = &ev;
    return found;
  }
};

TEST_F(Completion, TheWinDialogLiftsItsCanvasFlagsItselfAndLightsTheFirstStar) {
  obj("/Dialogs/Win").set_active(true);
  EXPECT_TRUE(has_line("Total Stars : 0"));
  // A counter of 0 still lights one star, so a win does not show an empty row.
  EXPECT_EQ(lit(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(dialogs_order(), 20);
  // This flag, with the underscore, is set by the dialog itself and cleared when it closes. The
  // one that holds taps back, isDialogue, is a separate variable.
  EXPECT_TRUE(AppController::_isDialogue);
  const auto* sound = last_sound("/Dialogs/Win");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->clip, "sounds/win.wav");
  EXPECT_EQ(sound->volume, 0.0f);  // "soundValue" is absent
  obj("/Dialogs/Win").set_active(false);
  EXPECT_EQ(dialogs_order(), 0);
  EXPECT_FALSE(AppController::_isDialogue);
}

TEST_F(Completion, TheStarCounterPicksTheStarsAndMissingOnesAreSkippedWithOneLine) {
  // The counter is clamped at the low end, so -2 lights one star as 0 does. At 5 the three stars
  // there are light up, and the two missing ones share a single log line.
  struct Case {
    int counter;
    std::vector<bool> lit;
    int skip_lines;
  } cases[] = {{-2, {true, false, false}, 0},
               {2, {true, true, false}, 0},
               {3, {true, true, true}, 0},
               {5, {true, true, true}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    fresh();
    play();
    // Set before the dialog is shown, because the stars are picked while it opens.
    AppController::starCounter = c.counter;
    obj("/Dialogs/Win").set_active(true);
    EXPECT_TRUE(has_line("Total Stars : " + std::to_string(c.counter)));
    EXPECT_EQ(lit(), c.lit);
    EXPECT_EQ(logged("stars skipped"), c.skip_lines);
    EXPECT_TRUE(AppController::_isDialogue);
    engine::log().clear();
  }
}

TEST_F(Completion, TheDialogSoundPlaysAtTheStoredVolume) {
  prefs().set_float("soundValue", 0.7f);
  obj("/Dialogs/Win").set_active(true);
  ASSERT_NE(last_sound("/Dialogs/Win"), nullptr);
  EXPECT_EQ(last_sound("/Dialogs/Win")->volume, 0.7f);
}

TEST_F(Completion, AnotherDialogFlagsItselfWithoutStarsOrSound) {
  obj("/Dialogs/LoseBomb").set_active(true);
  EXPECT_EQ(logged("Total Stars"), 0);
  EXPECT_EQ(dialogs_order(), 20);
  EXPECT_TRUE(AppController::_isDialogue);
  EXPECT_EQ(last_sound("/Dialogs/LoseBomb"), nullptr);
}

// The dialog never shows "+ 0": a right answer always pays, and a child who
// saw a nought after a wrong try took it for a win that paid nothing.
TEST_F(Completion, TheCoinTextCountsFromOneToFifteenInTenthsOfASecondAndStays) {
  obj("/Dialogs/Win").set_active(true);
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "1");  // the frame it opens in is drawn with it
  step();  // starts
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "1");
  // The text goes up every 6 frames after the starting step. Five frames leave it at 1 and the
  // sixth makes it 2; 77 more make 83, which is 13 full tenths and so 14, and frame 84 brings 15.
  step(5);
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "1");
  step();  // 0.1 s
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "2");
  step(77);
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "14");
  step();  // 1.4 s
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "15");
  step(120);
  EXPECT_EQ(text("/Dialogs/Win/Coins"), "15");
  EXPECT_EQ(coins(), 0);  // it only shows the count
}

class StarReveal : public Completion {
 protected:
  game::starFxController& reveal() { return get<game::starFxController>("/StarsFX"); }
  std::vector<bool> shown() {
    return {active("/StarsFX/S1"), active("/StarsFX/S2"), active("/StarsFX/S3")};
  }
};

TEST_F(StarReveal, StarsShowHalfASecondApartAndTheRevealEndsHalfASecondAfterTheLast) {
  // The first frame has run (the reveal started and hid its stars).
  struct Mark {
    int frame;
    std::vector<bool> shown;
    bool ended;
  } marks[] = {{1, {false, false, false}, false}, {29, {false, false, false}, false},
               {30, {true, false, false}, false}, {59, {true, false, false}, false},
               {60, {true, true, false}, false},  {90, {true, true, true}, false},
               {119, {true, true, true}, false},  {120, {true, true, true}, true},
               {300, {true, true, true}, true}};
  // The frame play() has already run counts as the first, so each step covers the difference to
  // the next mark: 0 for the first, then 28, then 1. The stars come at frames 30, 60 and 90, and
  // the end at 120.
  int frame = 1;
  for (const auto& m : marks) {
    step(m.frame - frame);
    frame = m.frame;
    SCOPED_TRACE(frame);
    EXPECT_EQ(shown(), m.shown);
    EXPECT_EQ(reveal().isEnd, m.ended);
  }
  EXPECT_EQ(reveal().currentEa, 0);
}

TEST_F(StarReveal, TheDownArrowHidesTheStarsAndStartsOver) {
  step(100);
  game->input().press_key(engine::Key::Down);
  step();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(reveal().isEnd);
  // The frame that handles the key does not count towards the delay. The first star therefore
  // needs 30 further frames, of which these 29 must show nothing.
  step(29);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
  step();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
}

TEST_F(StarReveal, AskingForMoreStarsThanThereAreShowsAllAndNeverEnds) {
  reveal().ea = 5;
  // Reaches frame 300, well past frame 120 where three stars would have ended the reveal. It stays
  // waiting for a fourth star, yet the missing object is logged once and not in each frame.
  step(299);
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(reveal().isEnd);
  EXPECT_EQ(logged("no star object 3 to show"), 1);
}

TEST_F(StarReveal, AResetWithFewerThanThreeStarsSkipsTheMissingOnes) {
  // Leaves S1 and S2 in the list. Reset still goes through three places, so index 2 is logged as
  // missing while the others are hidden and the delay returns to half a second.
  reveal().starFX.resize(2);
  reveal().Reset();
  EXPECT_EQ(logged("no star object 2 to hide"), 1);
  EXPECT_FALSE(active("/StarsFX/S1"));
  EXPECT_EQ(reveal().currentDelay, 0.5f);
}

class Effects : public Completion {
 protected:
  game::vfxController& vfx() { return get<game::vfxController>("/VFX"); }
  engine::SceneObject* copy(std::string_view name) {
    for (auto* r : game->roots())
      if (r->name == name && !r->destroyed()) return r;
    return nullptr;
  }
};

TEST_F(Effects, EachChangeReplacesTheEffectsWithFreshCopiesAndSetsTheReveal) {
  vfx().ChangedStarImage(0);
  engine::SceneObject* glow = copy("Glow(Clone)");
  engine::SceneObject* star = copy("StarA(Clone)");
  ASSERT_NE(glow, nullptr);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(glow->position(), Vec3(0, -1, 0));
  EXPECT_EQ(glow->transform().local_rotation, 90.0f);
  EXPECT_EQ(star->position(), Vec3(1, 2, 0));
  EXPECT_EQ(star->transform().local_rotation, 30.0f);
  EXPECT_EQ(star->tag, "Effects");
  EXPECT_EQ(get<game::starFxController>("/StarsFX").ea, 3);
  step();
  vfx().ChangedStarFX(1);
  step();  // the old copies go at the end of the frame
  EXPECT_EQ(copies_of("StarA"), 0);
  EXPECT_EQ(copies_of("StarB"), 1);
  EXPECT_EQ(copies_of("Glow"), 1);
  // One background and one star: the list holds the current copies, and those of the previous
  // change have been dropped from it.
  EXPECT_EQ(vfx().DesStarFxObjs.size(), 2u);
  vfx().ChangedLevel(5);
  EXPECT_EQ(get<game::starFxController>("/StarsFX").ea, 5);
}

TEST_F(Effects, BackgroundZeroRemovesTheBackgroundAndCreatesNone) {
  vfx().ChangedStarImage(1);
  step();
  // Changing the background also replaces the star, which is why a StarC must still be there
  // afterwards. The step that follows lets the old copies go.
  vfx().ChangedBgFx(0);
  step();
  EXPECT_EQ(copies_of("Glow"), 0);
  EXPECT_EQ(copies_of("StarC"), 1);
}

TEST_F(Effects, AnUnknownStyleStopsBeforeTheStarAndTheReveal) {
  get<game::starFxController>("/StarsFX").ea = 2;
  // The reveal normally takes its star count from currentLevel. Giving the two different values, 4
  // here and 2 in the reveal, makes an unwanted write visible. The background is created before
  // the style is looked at, so one Glow still appears.
  vfx().currentLevel = 4;
  vfx().ChangedStarImage(7);
  step();
  EXPECT_EQ(copies_of("Glow"), 1);
  EXPECT_EQ(copies_of("StarA") + copies_of("StarB") + copies_of("StarC"), 0);
  EXPECT_EQ(get<game::starFxController>("/StarsFX").ea, 2);
}

TEST_F(Effects, AnEffectTheListsDoNotHaveIsSkippedWithOneLine) {
  // Each change is a function taking the controller, not a bound object, because fresh() replaces
  // the game and the controller has to be looked up again for every case.
  struct Case {
    void (*change)(game::vfxController&);
    const char* line;
  } cases[] = {{[](game::vfxController& v) { v.ChangedStarFX(2); }, "starFx0 has no effect 2"},
               {[](game::vfxController& v) { v.ChangedStarImage(3); }, "starFx3 has no effect 0"},
               {[](game::vfxController& v) { v.ChangedBgFx(-1); }, "bgFx has no effect -1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fresh();
    play();
    // Start-up lines are dropped, so that the total of exactly one line below also catches any
    // extra message.
    engine::log().clear();
    c.change(vfx());
    EXPECT_EQ(logged(c.line), 1);
    EXPECT_EQ(engine::log().lines().size(), 1u);
  }
}

TEST_F(Effects, WithoutARegisteredRevealTheEffectsAreStillMade) {
  // Clears the static pointer through which the effects reach the reveal; setting the star count
  // is then skipped.
  game::starFxController::myStarFxController = nullptr;
  vfx().ChangedStarImage(0);
  EXPECT_EQ(copies_of("StarA"), 1);
}

class SpriteButton : public Completion {
 protected:
  Vec3 scale() { return obj("/MenuButton").local_scale(); }
};

TEST_F(SpriteButton, APressGrowsItTheLiftShrinksItAndTheSceneOfItsIndexLoads) {
  struct Case {
    int level_number;  // -1: as the scene leaves it (1)
    const char* scene;
  } cases[] = {{-1, "01 Meniu"}, {2, "Selection"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    fresh();
    play();
    if (c.level_number >= 0) get<game::LevelChange>("/MenuButton").LevelNumber = c.level_number;
    touch(TouchPhase::Began, {7, 3.5f});
    EXPECT_FLOAT_EQ(scale().x, 1.3f);
    EXPECT_FLOAT_EQ(scale().y, 1.3f);
    EXPECT_EQ(scale().z, 1.0f);
    // Moving off the button does not cancel the press: it stays grown, and the lift far away still
    // loads the scene.
    touch(TouchPhase::Moved, {-6, -3});
    EXPECT_FLOAT_EQ(scale().x, 1.3f);
    touch(TouchPhase::Ended, {-6, -3});  // lifted anywhere
    EXPECT_FLOAT_EQ(scale().x, 1.0f);
    EXPECT_FLOAT_EQ(scale().y, 1.0f);
    // The load waits 0.01 s, which is shorter than a frame of 1/60 s, so the scene is unchanged in
    // the frame of the lift and replaced in the next.
    EXPECT_EQ(game->scene_name(), "gameplay");
    step();  // 0.01 s later
    EXPECT_EQ(game->scene_name(), c.scene);
  }
}

TEST_F(SpriteButton, WithADialogUpOrTheExitDialogFlagItNeitherGrowsNorLoads) {
  // Goes through the addresses of the two static flags, so each is tested alone; it is cleared at
  // the end of its pass to keep it from affecting the next.
  for (bool* flag : {&AppController::isDialogue, &game::TerminateScene::isRatus}) {
    play();
    *flag = true;
    touch(TouchPhase::Began, {7, 3.5f});
    touch(TouchPhase::Ended, {7, 3.5f});
    // A load would have happened after one frame, so five are enough to show that none was
    // scheduled.
    step(5);
    EXPECT_EQ(scale(), Vec3(1, 1, 1));
    EXPECT_EQ(game->scene_name(), "gameplay");
    *flag = false;
  }
}

TEST_F(SpriteButton, ChangeLevelClearsTheDialogFlagBeforeLoading) {
  AppController::isDialogue = true;
  get<game::LevelChange>("/MenuButton").changeLevel();
  // Checked before any step: the flag is already down while the old scene is still loaded.
  EXPECT_FALSE(AppController::isDialogue);
  step();
  EXPECT_EQ(game->scene_name(), "01 Meniu");
}

}  // namespace
}  // namespace leveltest
