// The main menu: the back key's rate-us / quit dialog (TerminateScene in
// main-menu mode), the play button (LoadScene) and the quit button.
#include "navigation/nav_world.hpp"
#include "navigation/terminate_scene.hpp"
#include "platform/headless/recording_audio.hpp"
#include "state/app_state.hpp"

namespace navtest {
namespace {

// Drives the menu through key and touch input, one frame at a time, rather than by calling its
// methods.
class MainMenu : public World {
 protected:
  // launch() resets the statics, so a test sets isDialogue after this call, while stored values go
  // in before it.
  engine::Engine& open_menu() {
    engine::Engine& e = launch("01 Meniu");
    e.step();  // starts run: the dialogs close
    return e;
  }
  void back() {
    game->input().press_key(engine::Key::Back);
    game->step();
  }
  // Finger 0 down at a world point in one frame, up in the next.
  void press_at(engine::Vec2 world) {
    // Touches come in screen coordinates, so the world point goes through the camera first.
    const engine::Vec3 s = game->main_camera()->world_to_screen(engine::Vec3(world));
    game->input().set_finger(0, engine::TouchPhase::Began, s.xy());
    game->step();
  }
  void release_at(engine::Vec2 world) {
    const engine::Vec3 s = game->main_camera()->world_to_screen(engine::Vec3(world));
    game->input().set_finger(0, engine::TouchPhase::Ended, s.xy());
    game->step();
  }
  size_t click_sounds() {
    size_t n = 0;
    for (const auto& ev : static_cast<engine::RecordingAudio&>(game->audio()).events())
      if (ev.source == "/Play" && ev.kind == "play" && ev.clip == "sounds/click.wav") ++n;
    return n;
  }
};

TEST_F(MainMenu, WakingKeepsTheScreenOnAndSetsALandscapeCamera) {
  engine::Engine& e = open_menu();
  EXPECT_EQ(e.screen().sleepTimeout, -1);
  EXPECT_FLOAT_EQ(e.main_camera()->aspect, 16.0f / 9.0f);
  EXPECT_FALSE(active("/Canvas/RateUs"));
  EXPECT_FALSE(active("/Canvas/Quit"));
}

// RateUs 0 opens the rate dialog; 1 and -4 alike open the quit dialog. isRatus is true for either
// one: it says that a dialog is open, and the next press closes it.
TEST_F(MainMenu, BackKeyPicksTheDialogByRateUsOnEveryPress) {
  struct Case {
    int rate_us;
    const char* opens;
    const char* stays_shut;
  } cases[] = {{0, "/Canvas/RateUs", "/Canvas/Quit"},
               {1, "/Canvas/Quit", "/Canvas/RateUs"},
               {-4, "/Canvas/Quit", "/Canvas/RateUs"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate_us);
    preset_int("RateUs", c.rate_us);
    open_menu();
    back();
    EXPECT_TRUE(active(c.opens));
    EXPECT_FALSE(active(c.stays_shut));
    EXPECT_TRUE(game::TerminateScene::isRatus);
    back();
    EXPECT_FALSE(active(c.opens));
    EXPECT_FALSE(game::TerminateScene::isRatus);
    back();
    EXPECT_TRUE(active(c.opens));
    EXPECT_TRUE(game::TerminateScene::isRatus);
    // Ends the game here, so the next preset_int writes the store with no game running on it.
    game.reset();
  }
}

TEST_F(MainMenu, EscapeDialogGrowsOverTwentyFramesAndClosesInOne) {
  open_menu();
  engine::SceneObject& dialog = obj("/Canvas/RateUs");
  back();  // the press frame opens it at nothing
  EXPECT_EQ(dialog.local_scale(), engine::Vec3(0, 0, 0));
  game->run_frames(19);
  EXPECT_LT(dialog.local_scale().x, 1.0f);
  // The scale grows by 1/20 a frame: 19 * 0.05 = 0.95.
  EXPECT_NEAR(dialog.local_scale().x, 0.95f, 1e-5f);
  game->step();
  // Full size in the twentieth frame; z follows the menu object's own scale z (2).
  EXPECT_EQ(dialog.local_scale(), engine::Vec3(1, 1, 2));
  game->run_frames(5);
  EXPECT_EQ(dialog.local_scale(), engine::Vec3(1, 1, 2));
  back();
  EXPECT_FALSE(dialog.active_self());
}

// Five frames bring the scale to 0.25. One frame after reopening it must be 0.05; an animation
// left running from before would add to it or go on from the old size.
TEST_F(MainMenu, ClosingMidAnimationStopsItAndReopeningStartsFromNothing) {
  open_menu();
  engine::SceneObject& dialog = obj("/Canvas/RateUs");
  back();
  game->run_frames(5);
  back();
  EXPECT_FALSE(dialog.active_self());
  back();
  EXPECT_EQ(dialog.local_scale(), engine::Vec3(0, 0, 0));
  game->step();
  EXPECT_NEAR(dialog.local_scale().x, 0.05f, 1e-6f);
}

// While isDialogue is set the key is dropped: nothing opens and isRatus stays false.
TEST_F(MainMenu, BackKeyIsIgnoredWhileADialogFlagIsSet) {
  open_menu();
  game::AppController::isDialogue = true;
  back();
  EXPECT_FALSE(active("/Canvas/RateUs"));
  EXPECT_FALSE(game::TerminateScene::isRatus);
}

// One press and release of the play button. The dialog flag is given for each half, since the
// button heeds it separately on press and on release.
struct PressCase {
  bool dialog_on_press;
  bool dialog_on_release;
  int music;
  float scale_after_press;
  size_t sounds;
  float scale_after_release;
  const char* scene_after;
};

// The press shrinks the button to 0.9 and clicks; the release restores it and loads Selection. A
// flag set during one half skips that half whole, so a dialog opened in between leaves 0.9 behind.
TEST_F(MainMenu, PlayButtonShrinksClicksAndOpensSelectionUnlessADialogIsUp) {
  const PressCase cases[] = {
      {false, false, 0, 0.9f, 1, 1.0f, "Selection"},
      {false, false, 1, 0.9f, 0, 1.0f, "Selection"},  // music off: silent
      {false, false, 7, 0.9f, 0, 1.0f, "Selection"},
      {true, true, 0, 1.0f, 0, 1.0f, "01 Meniu"},  // a dialog is up throughout
      {false, true, 0, 0.9f, 1, 0.9f,
       "01 Meniu"},  // opened between press and release: stays shrunk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.dialog_on_press << c.dialog_on_release << " music " << c.music);
    preset_int("music", c.music);
    open_menu();
    engine::SceneObject& play = obj("/Play");
    game::AppController::isDialogue = c.dialog_on_press;
    press_at({0, 0});
    EXPECT_NEAR(play.local_scale().x, c.scale_after_press, 1e-6f);
    EXPECT_NEAR(play.local_scale().z, c.scale_after_press, 1e-6f);
    EXPECT_EQ(click_sounds(), c.sounds);
    game::AppController::isDialogue = c.dialog_on_release;
    release_at({3, 3});  // lifted anywhere
    EXPECT_EQ(game->scene_name(), c.scene_after);
    // After the change to Selection the play object is gone, so its scale may be read only while
    // the menu is still loaded.
    if (game->scene_name() == "01 Meniu") {
      EXPECT_NEAR(play.local_scale().y, c.scale_after_release, 1e-6f);
    }
    game.reset();
  }
}

TEST_F(MainMenu, QuitButtonEndsTheApp) {
  open_menu();
  // The press alone quits; no release is sent.
  press_at({4, -3});
  EXPECT_TRUE(game->quit_requested());
}

}  // namespace
}  // namespace navtest
