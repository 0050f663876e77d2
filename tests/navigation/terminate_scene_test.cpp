// How a scene ends (TerminateScene.Terminate and its entry animations) and
// the back key outside the main menu.
#include "navigation/terminate_scene.hpp"

#include <fstream>

#include "navigation/nav_world.hpp"
#include "state/app_state.hpp"

namespace navtest {
namespace {

using game::AnimationBase;
using game::AnimationType;
using game::TerminateMethod;
using game::TerminateScene;

class SceneEnd : public World {
 protected:
  // The reference belongs to the scene just launched, so each launch needs a fresh one. The extra
  // step lets the start code run before a test changes fields.
  TerminateScene& open_level() {
    launch("gameplay");
    game->step();
    return obj("/Level").require<TerminateScene>();
  }
  // One press followed by one frame, so the effect is visible as soon as this returns.
  void back() {
    game->input().press_key(engine::Key::Back);
    game->step();
  }
};

TEST_F(SceneEnd, StartHidesTheEndDialogButtonAndEscapeDialog) {
  open_level();
  EXPECT_FALSE(active("/Canvas/Win"));
  EXPECT_FALSE(active("/Canvas/Next"));
  EXPECT_FALSE(active("/Canvas/Pause"));
}

TEST_F(SceneEnd, DefaultTerminateLoadsTheNamedSceneAfterActivationTime) {
  TerminateScene& t = open_level();
  t.Terminate();
  // The level's own activation time is 1.5 seconds. The scene must still be there one frame before
  // that and gone one frame after it.
  game->run_frames(frames_for(1.5) - 1);
  EXPECT_EQ(game->scene_name(), "gameplay");
  game->run_frames(2);
  EXPECT_EQ(game->scene_name(), "Selection");
}

TEST_F(SceneEnd, TerminateByNumberUsesTheBuildIndex) {
  TerminateScene& t = open_level();
  t.SceneSwichingInputMethod = game::SceneSwichingInput::sceneNumber;
  // Build indices count from 0: 2 is the splash scene here, and the back key test uses 1 for the
  // menu and 3 for the selection.
  t.sceneNumber = 2;
  t.ActivationTime = 0.25f;
  t.Terminate();
  game->run_frames(frames_for(0.25) + 1);
  EXPECT_EQ(game->scene_name(), "P-Splash");
}

TEST_F(SceneEnd, DefaultDialogGrowsFromNothingWhateverTheScaleFieldsHeld) {
  TerminateScene& t = open_level();
  t.TerminationMethod = TerminateMethod::DilogBox;
  // These values and the position base are deliberately wrong for a default dialog. They must be
  // overwritten with a growth from 0 to 1, as the checks on the fields show below.
  t.startScale = {5, 5, 5};
  t.EndScale = {7, 7, 7};
  t.animationBaseOn = AnimationBase::position;  // the default kind switches to scale
  // Even a time of 0 goes through the timed call, so the dialog is still hidden right after
  // Terminate() and appears one frame later.
  t.ActivationTime = 0;
  t.Terminate();
  EXPECT_FALSE(active("/Canvas/Win"));
  game->step();
  // The timed call runs after this frame's update: the dialog waits at nothing.
  ASSERT_TRUE(active("/Canvas/Win"));
  engine::SceneObject& win = obj("/Canvas/Win");
  EXPECT_EQ(win.local_scale(), engine::Vec3(0, 0, 0));
  EXPECT_EQ(t.animationBaseOn, AnimationBase::scale);
  EXPECT_EQ(t.startScale, engine::Vec3(0, 0, 0));
  EXPECT_EQ(t.EndScale, engine::Vec3(1, 1, 1));
  // The animation takes 20 frames in equal steps, so after 10 of them x and y are at 10/20 = 0.5.
  game->run_frames(10);
  EXPECT_NEAR(win.local_scale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(win.local_scale().y, 0.5f, 1e-5f);
  EXPECT_EQ(win.local_scale().z, 3.0f);  // the level object's own scale z
  // 19 frames in all, which must still be short of full size; the next step is the 20th and ends
  // exactly at 1.
  game->run_frames(9);
  EXPECT_LT(win.local_scale().x, 1.0f);
  game->step();
  EXPECT_EQ(win.local_scale(), engine::Vec3(1, 1, 3));
  EXPECT_EQ(game->scene_name(), "gameplay");
}

TEST_F(SceneEnd, CustomisedAnimationsMoveScaleOrBoth) {
  struct Case {
    AnimationBase base;
    engine::Vec3 end_position;  // world, after 20 frames
    // Rows that scale end with z 3 although EndScale has z 4, and the row that only moves keeps 1,
    // 1, 1.
    engine::Vec3 end_scale;
  } cases[] = {
      {AnimationBase::position, {4, 2, 9}, {1, 1, 1}},
      {AnimationBase::scale, {0, 0, 0}, {2, 3, 3}},
      {AnimationBase::positionAndScale, {4, 2, 9}, {2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.base));
    TerminateScene& t = open_level();
    t.TerminationMethod = TerminateMethod::ActiveButton;
    t.animationType = AnimationType::Customize;
    t.animationBaseOn = c.base;
    t.startPosition = {-4, -2, 9};
    // The end z of -5 differs from the start z of 9, so using it by mistake would show in the z
    // check.
    t.EndPosition = {4, 2, -5};
    t.startScale = {0.5f, 0.5f, 0.5f};
    t.EndScale = {2, 3, 4};
    t.ActivationTime = 0;
    t.Terminate();
    game->step();
    engine::SceneObject& next = obj("/Canvas/Next");
    ASSERT_TRUE(next.active_self());
    game->run_frames(20);
    const engine::Vec3 p = next.position();
    EXPECT_NEAR(p.x, c.end_position.x, 1e-4f);
    EXPECT_NEAR(p.y, c.end_position.y, 1e-4f);
    // z is the one the start put it at; the end position's z is not used.
    EXPECT_NEAR(p.z, c.end_position.z, 1e-4f);
    EXPECT_EQ(next.local_scale(), c.end_scale);
    EXPECT_FALSE(active("/Canvas/Win"));
    // Ends this engine before the next row launches its own; the references t and next are dead
    // from here on.
    game.reset();
  }
}

TEST_F(SceneEnd, ShowingAnAlreadyShownDialogChangesNothing) {
  TerminateScene& t = open_level();
  t.TerminationMethod = TerminateMethod::DilogBox;
  engine::SceneObject& win = obj("/Canvas/Win");
  win.set_active(true);
  // 0.7 is neither a start nor an end value, so a restarted animation would change it at once.
  win.set_local_scale({0.7f, 0.7f, 1});
  // Called directly, without Terminate() and its timer, so only the check for a dialog already
  // shown is exercised.
  t.ActiveDialog();
  game->run_frames(3);
  EXPECT_EQ(win.local_scale(), engine::Vec3(0.7f, 0.7f, 1));
}

TEST_F(SceneEnd, BackKeyLeavesToItsBuildIndexWithoutADialog) {
  struct Case {
    int go_to;
    const char* scene;
  } cases[] = {{1, "01 Meniu"}, {3, "Selection"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.go_to);
    TerminateScene& t = open_level();
    t.OnEscapeGoToLevel = c.go_to;
    back();
    EXPECT_EQ(game->scene_name(), c.scene);
    game.reset();
  }
}

TEST_F(SceneEnd, BackKeyIsIgnoredWhenNotAllowedOrUnderADialog) {
  TerminateScene& t = open_level();
  t.isEscapeAllow = false;
  back();
  EXPECT_EQ(game->scene_name(), "gameplay");
  t.isEscapeAllow = true;
  // A static flag that belongs to no scene. It is cleared again below, and the last press then
  // proves that it was what held the key back.
  game::AppController::isDialogue = true;
  back();
  EXPECT_EQ(game->scene_name(), "gameplay");
  game::AppController::isDialogue = false;
  back();
  EXPECT_EQ(game->scene_name(), "01 Meniu");
}

TEST_F(SceneEnd, EscapeDialogOutsideTheMenuTogglesWithoutTouchingIsRatus) {
  TerminateScene& t = open_level();
  t.showDialogOnEscape = true;
  t.EscapeDilogBoxAnimationType = AnimationType::Customize;
  t.EsccapeAnimationBaseOn = AnimationBase::position;
  // The dialog rises from y -6 to 0 in 20 frames. Right after the key press it must still be at
  // the start.
  t.DlgStartPosition = {0, -6, 0};
  t.DlgEndPosition = {0, 0, 0};
  back();
  engine::SceneObject& pause = obj("/Canvas/Pause");
  EXPECT_TRUE(pause.active_self());
  EXPECT_NEAR(pause.position().y, -6.0f, 1e-4f);
  game->run_frames(20);
  EXPECT_NEAR(pause.position().y, 0.0f, 1e-4f);
  EXPECT_FALSE(TerminateScene::isRatus);
  // The second press hides the dialog again and must not leave the level.
  back();
  EXPECT_FALSE(pause.active_self());
  EXPECT_EQ(game->scene_name(), "gameplay");
}

TEST_F(SceneEnd, VerticalGamesGetAPortraitCamera) {
  const fs::path file = phone() / "deployment.json";
  std::ofstream(file) << R"({"TerminateScene.GameType": "vertical"})";
  // Has to be set before open_level(), because the launch is what picks the settings up.
  settings = file;
  open_level();
  EXPECT_FLOAT_EQ(game->main_camera()->aspect, 9.0f / 16.0f);
}

}  // namespace
}  // namespace navtest
