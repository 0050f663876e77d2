// What the answers earn: stars by wrong answers, a moment to think after
// quick wrong answers, one payment per answer, and the answer shown before
// the win dialog, which then stands clear of it.
#include "level/game_play_manager.hpp"
#include "level/gameplay_controller.hpp"
#include "level/level_controller.hpp"
#include "level/level_world.hpp"
#include "state/app_state.hpp"

namespace leveltest {
namespace {

using game::AnswerTally;
using game::AppController;

constexpr int kTwoSeconds = 120;  // frames
constexpr int kHalfSecond = 30;
constexpr engine::Vec2 kApple{-3, 0};  // the right piece of the tap level
constexpr engine::Vec2 kStone{3, 0};   // a wrong one

class Stars : public LevelWorld {
 protected:
  void tap(engine::Vec2 world) {
    touch(engine::TouchPhase::Began, world);
    touch(engine::TouchPhase::Ended, world);
  }
  int stored_stars(int level) { return prefs().get_int("Stars" + std::to_string(level + 1)); }
  engine::SceneObject* first_copy(std::string_view name) {
    for (auto* r : game->roots())
      if (r->name == name && !r->destroyed()) return r;
    return nullptr;
  }
};

// 3 stars for a right first answer, 2 after one wrong answer, 1 after more;
// the wrong answers spaced out so that no moment to think comes between.
TEST_F(Stars, EachWrongAnswerBeforeTheRightOneTakesAStar) {
  const struct {
    int wrong;
    int stars;
  } cases[] = {{0, 3}, {1, 2}, {2, 1}, {4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wrong);
    fresh();
    play(kTap);
    for (int i = 0; i < c.wrong; ++i) {
      tap(kStone);
      step(kTwoSeconds + kTwoSeconds / 2);  // three in 5 s would call a pause
    }
    tap(kApple);
    EXPECT_EQ(AppController::starCounter, c.stars);
    EXPECT_EQ(stored_stars(kTap), c.stars);
    step(kTwoSeconds);
    ASSERT_TRUE(active("/Dialogs/Win"));
    EXPECT_EQ(logged("Total Stars : " + std::to_string(c.stars)), 1);
  }
}

// The store keeps a level's best: a worse replay does not lower it.
TEST_F(Stars, TheBestStarsOfALevelAreKept) {
  play(kTap);
  tap(kApple);
  EXPECT_EQ(stored_stars(kTap), 3);
  launch(kTap);  // the same phone, the level again
  step();
  tap(kStone);
  tap(kApple);
  EXPECT_EQ(AppController::starCounter, 2);
  EXPECT_EQ(stored_stars(kTap), 3);
}

TEST_F(Stars, AnEmptySpotIsNoWrongAnswer) {
  play(kTap);
  tap({0, 3});  // nothing there
  tap({-6, -3});
  tap(kApple);
  EXPECT_EQ(AppController::starCounter, 3);
}

// Three wrong answers within 5 s: for 2 s no answer is taken, "Let's
// think!" shows and the hint button pulses, with no buzzer for the third.
TEST_F(Stars, ThreeQuickWrongAnswersGiveAMomentToThink) {
  play(kTap);
  tap(kStone);
  tap(kStone);
  EXPECT_FALSE(active("/HUD/Think"));
  tap(kStone);
  EXPECT_EQ(sounds("/GamePlayManager", "sounds/wrong.wav"), 2);
  EXPECT_EQ(logged("Wrong answer!"), 3);
  step();
  EXPECT_TRUE(active("/HUD/Think"));
  float widest = 1;
  for (int i = 0; i < kHalfSecond; ++i) {
    step();
    widest = std::max(widest, obj("/HUD/Hint").local_scale().x);
  }
  EXPECT_GT(widest, 1.05f) << "the hint button does not pulse";
  tap(kStone);  // not taken: no star lost, no cross
  tap(kApple);  // not taken either
  EXPECT_EQ(logged("Wrong answer!"), 3);
  EXPECT_EQ(coins(), 0);
  step(kTwoSeconds - kHalfSecond);
  EXPECT_FALSE(active("/HUD/Think"));
  EXPECT_EQ(obj("/HUD/Hint").local_scale().x, 1);
  tap(kApple);
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(AppController::starCounter, 1);
}

// A wrong try costs a star, never the win's coins: the dialog counts up to
// the 15 the answer paid from its first frame, with no "+ 0" on the way.
TEST_F(Stars, AWinAfterWrongTriesStillPaysFifteenAndItsDialogCountsThemFromOne) {
  for (int wrong : {0, 1, 2}) {
    SCOPED_TRACE(wrong);
    fresh();
    play(kTap);
    for (int i = 0; i < wrong; ++i) {
      tap(kStone);
      step(kHalfSecond);
    }
    tap(kApple);
    EXPECT_EQ(coins(), 15);
    EXPECT_EQ(AppController::starCounter, 3 - wrong);
    int frames_open = 0;
    for (int i = 0; i < 2 * kTwoSeconds; ++i) {
      step();
      if (!active("/Dialogs/Win")) continue;
      ++frames_open;
      EXPECT_NE(text("/Dialogs/Win/Coins"), "0") << "frame " << frames_open << " of the dialog";
    }
    EXPECT_GT(frames_open, 90);  // open for the whole count (1.4 s)
    EXPECT_EQ(text("/Dialogs/Win/Coins"), "15");
  }
}

TEST_F(Stars, WrongAnswersSpreadOverMoreThanFiveSecondsGiveNoPause) {
  play(kTap);
  tap(kStone);
  step(kTwoSeconds + kHalfSecond);
  tap(kStone);
  step(kTwoSeconds + kHalfSecond);
  tap(kStone);
  step();
  EXPECT_FALSE(active("/HUD/Think"));
  EXPECT_EQ(sounds("/GamePlayManager", "sounds/wrong.wav"), 3);
}

// The quick-answer rule holds for answer buttons too.
TEST_F(Stars, ThreeQuickWrongSubmitsGiveAMomentToThink) {
  play(kNumber);
  for (int i = 0; i < 3; ++i) click("/Levels/Number/Keys/B4");
  click("/Levels/Number/Keys/B42");
  EXPECT_EQ(coins(), 0);
  step(kTwoSeconds + 1);
  click("/Levels/Number/Keys/B42");
  EXPECT_EQ(coins(), 15);
  EXPECT_EQ(AppController::starCounter, 1);
}

// A wrong piece swings on its own spot and comes back as it stood; the cross
// shows where the finger was.
TEST_F(Stars, AWrongPieceWobbles) {
  play(kTap);
  const engine::Vec3 home = obj("/Levels/Tap/Pieces/Stone").position();
  tap({3.5f, 0.5f});
  float widest = 0;
  for (int i = 0; i < kHalfSecond; ++i) {
    widest = std::max(widest, std::abs(obj("/Levels/Tap/Pieces/Stone").transform().local_rotation));
    step();
  }
  EXPECT_GT(widest, 3.0f);
  EXPECT_EQ(obj("/Levels/Tap/Pieces/Stone").transform().local_rotation, 0);
  EXPECT_EQ(obj("/Levels/Tap/Pieces/Stone").position(), home);
}

// A wrong answer button shakes, with the cross on the button itself.
TEST_F(Stars, AWrongAnswerButtonShakesWithTheCrossOnIt) {
  play(kNumber);
  engine::SceneObject& button = obj("/Levels/Number/Keys/B4");
  game->set_selected_ui(&button);  // as the button's own press does
  click("/Levels/Number/Keys/B4");
  engine::SceneObject* cross = first_copy("Cross(Clone)");
  ASSERT_NE(cross, nullptr);
  const engine::Rect r = get<engine::Canvas>("/Levels/Number/Keys").screen_rect_of(button);
  const engine::Vec3 centre =
      game->main_camera()->screen_to_world({r.x + r.w / 2, r.y + r.h / 2, 0});
  EXPECT_EQ(cross->position(), engine::Vec3(centre.x, centre.y, 0));
  step(3);
  EXPECT_NE(button.transform().local_rotation, 0);
}

// Before the dialog the right piece glows; the dialog then opens on the
// other half of the screen.
TEST_F(Stars, TheAnswerShowsAndTheDialogStandsBesideIt) {
  play(kTap);
  tap(kApple);  // left of the centre
  engine::SceneObject* glow = first_copy("Glow(Clone)");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->position(), obj("/Levels/Tap/Pieces/Apple").position());
  EXPECT_GE(glow->local_scale().x, 2);  // around the 2-unit piece
  step(kTwoSeconds);
  ASSERT_TRUE(active("/Dialogs/Win"));
  EXPECT_GT(obj("/Dialogs/Win").local_position().x, 0);
}

// A right piece out of view (a wide level scrolled away from it): the
// camera turns to it, as far as the level lets it pan, and it glows there.
TEST_F(Stars, TheCameraTurnsToARightPieceOutOfView) {
  play(kWide);
  engine::SceneObject& camera = obj("/Levels/Wide/LevelCamera");
  ASSERT_EQ(camera.position().x, 0);
  get<game::GameplayController>("/Levels/Wide/Cat").on_press();  // as a press would
  EXPECT_EQ(camera.position().x, 6);  // the right end of its range
  engine::SceneObject* glow = first_copy("Glow(Clone)");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->position().x, 12);
}

// Scenery of a wide level answers a tap (lifted where it went down), not the
// press of a finger that goes on to pan the level.
TEST_F(Stars, ScenerySeenWhilePanningAnswersATapOnly) {
  play(kWide);
  const engine::Vec2 tree = px({2, -2});
  touch_px(engine::TouchPhase::Began, tree);
  EXPECT_EQ(logged("Wrong answer!"), 0) << "a press alone is no answer here";
  touch_px(engine::TouchPhase::Ended, tree);
  EXPECT_EQ(logged("Wrong answer!"), 1);

  touch_px(engine::TouchPhase::Began, tree);
  for (int i = 1; i <= 5; ++i) touch_px(engine::TouchPhase::Moved, {tree.x - 40.0f * i, tree.y});
  touch_px(engine::TouchPhase::Ended, {tree.x - 200, tree.y});
  EXPECT_EQ(logged("Wrong answer!"), 1) << "a pan is no answer";
}

TEST(AnswerTally, CountsTheQuickWrongAnswersInAWindow) {
  AnswerTally t;
  EXPECT_FALSE(t.wrong(0));
  EXPECT_FALSE(t.wrong(1));
  EXPECT_TRUE(t.wrong(4.9));
  EXPECT_TRUE(t.thinking(6.8));
  EXPECT_FALSE(t.thinking(6.95));
  EXPECT_FALSE(t.wrong(7));  // a fresh count after the pause
  EXPECT_FALSE(t.wrong(8));
  EXPECT_FALSE(t.wrong(13.5));  // the first of these was 6.5 s ago
  EXPECT_EQ(t.stars(), 1);
  EXPECT_TRUE(t.right());
  EXPECT_FALSE(t.right());
}

}  // namespace
}  // namespace leveltest
