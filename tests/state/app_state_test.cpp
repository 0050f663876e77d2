// Shared state: the class-wide fields, GameManager.ResetSetting and the level
// buttons' unlock flags in the preference store.
#include "state/app_state.hpp"

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

fs::path game_fixtures() { return fixtures() / "game"; }

TEST(SharedState, ThroughTheDriver) {
  EXPECT_EQ(run_transcript_exe(game_fixtures() / "state.script",
                               {"--assets", game_fixtures().string(), "--scene",
                                (game_fixtures() / "levels.json").string()}),
            "");
}

// ResetSetting clears the countdown state and nothing else; the class-wide
// fields outlive scene loads.
TEST_F(CoreWorld, ResetSettingAndSceneLoads) {
  using game::AppController;
  using game::GameManager;
  load(R"({"name": "a", "objects": [{"name": "X"}]})");
  GameManager::SecondsToEnd = 12.5f;
  GameManager::TotalSeconds = 30;
  GameManager::WrongClickTimer = 1;
  GameManager::IsGameOver = true;
  GameManager::IsWinGame = true;
  GameManager::RewardKey = 1;
  AppController::levelNum = 2;
  AppController::UnlockObject = &obj("/X");

  std::ostringstream out;
  engine::Driver d(*eng, out);
  std::istringstream in(
      "call GameManager.ResetSetting\nstatic GameManager.SecondsToEnd\nstatic "
      "GameManager.IsGameOver\n"
      "static GameManager.IsWinGame\nstatic GameManager.TotalSeconds\nstatic "
      "AppController.UnlockObject\n");
  ASSERT_EQ(d.run(in), 0);
  EXPECT_EQ(split_lines(out.str()),
            (std::vector<std::string>{"ok", "0", "false", "false", "30", "/X"}));
  EXPECT_EQ(GameManager::WrongClickTimer, 1);
  EXPECT_EQ(GameManager::RewardKey, 1);

  GameManager::IsWinGame = true;
  GameManager::ResetSetting();
  EXPECT_FALSE(GameManager::IsWinGame);

  load(R"({"name": "b", "objects": []})");
  EXPECT_EQ(AppController::levelNum, 2);
  EXPECT_EQ(AppController::UnlockObject, nullptr);  // its object ended with its scene
}

// A level button whose layout lacks the lock overlay: the start call fails
// with one log line naming the object, the other buttons go on.
TEST_F(CoreWorld, LevelButtonWithoutOverlayIsOneLogLine) {
  load(R"({"name": "s", "objects": [
    {"name": "7", "components": [{"type": "PrefController", "IsUnlocked": true}]},
    {"name": "8", "components": [{"type": "PrefController", "IsUnlocked": true}], "children": [{"name": "Lock"}]}]})");
  eng->step();
  EXPECT_EQ(
      engine::log().lines(),
      (std::vector<std::string>{
          "Exception in PrefController.start on /7: child 0 of /7 does not exist (0 children)"}));
  EXPECT_EQ(engine::prefs().get_int("7"), 1);  // written before the overlay was looked for
  EXPECT_FALSE(obj("/8/Lock").active_self());
}

}  // namespace
}  // namespace coretest
