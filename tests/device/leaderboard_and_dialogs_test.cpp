// Leaderboard sign-in and reports; the dialog and button helpers.
#include "device/device_world.hpp"
#include "platform/services/leaderboard.hpp"

namespace devtest {
namespace {

class LeaderboardTest : public DeviceWorld {
 protected:
  void SetUp() override {
    DeviceWorld::SetUp();
    // Board starts inactive so that the test chooses when ShowLeaderBoard is activated, once
    // before and once after sign-in.
    write_scenes({{"menu", std::string("[") + kCamera + R"(,
      {"name": "SignIn", "components": [{"type": "PSActivate"}]},
      {"name": "Board", "active": false, "components": [{"type": "ShowLeaderBoard", "id2": "best"}]}])"}});
  }
  bool logged(const std::string& s) { return engine::log().contains(s); }
};

TEST_F(LeaderboardTest, ReportsOnlyAfterSignInAndAnAbsentBestScoreIsZero) {
  auto& e = start();
  e.step();
  EXPECT_TRUE(logged("IsSignIn False"));
  EXPECT_TRUE(logged("in SignIN"));
  auto* board = e.find_path("/Board");
  board->set_active(true);  // before sign-in completed: nothing reported
  EXPECT_TRUE(e.services().leaderboard().reports().empty());
  board->set_active(false);
  // About 3 s of game time for the sign-in to complete. The assertion after it stops the test if
  // it did not, since the report checks below would then mean nothing.
  e.run_frames(180);
  ASSERT_TRUE(logged("Authenticated True"));
  board->set_active(true);
  e.step();
  const auto reports = e.services().leaderboard().reports();
  ASSERT_EQ(reports.size(), 1u);
  // The device folder is new and no best score was ever stored, so the report carries 0 instead of
  // being left out. The board name is the scene's id2.
  EXPECT_EQ(reports[0].score, 0);
  EXPECT_EQ(reports[0].board, "best");
}

class DialogHelpersTest : public DeviceWorld {};

TEST_F(DialogHelpersTest, DialogCloseShowsTheFirstThreeAndHidesTheNextTwo) {
  // Panel has exactly the five children the script expects. Short has two and stands 4 units to
  // the side, so the two 1 x 1 Close colliders do not overlap and each tap reaches its own button.
  write_scenes({{"m", std::string("[") + kCamera + R"(,
    {"name": "Panel", "children": [
      {"name": "C0", "active": false}, {"name": "C1", "active": false}, {"name": "C2", "active": false},
      {"name": "C3"},
      {"name": "Close", "components": [{"type": "BoxCollider", "size": [1, 1]}, {"type": "dialogclose"}]}]},
    {"name": "Short", "position": [4, 0], "children": [
      {"name": "D0", "active": false},
      {"name": "Close", "components": [{"type": "BoxCollider", "size": [1, 1]}, {"type": "dialogclose"}]}]}])"}});
  auto& e = start();
  e.step();
  tap("/Panel/Close");
  for (const char* p : {"/Panel/C0", "/Panel/C1", "/Panel/C2"})
    EXPECT_TRUE(e.find_path(p)->active_self()) << p;
  EXPECT_FALSE(e.find_path("/Panel/C3")->active_self());
  // Close is the fifth child, so the press hides the very button that was pressed.
  EXPECT_FALSE(e.find_path("/Panel/Close")->active_self());
  // Two children only: the existing ones are handled and one line says what was missing.
  tap("/Short/Close");
  EXPECT_TRUE(e.find_path("/Short/D0")->active_self());
  // Here Close is the second child and falls among the first three, which are shown, so it stays
  // active.
  EXPECT_TRUE(e.find_path("/Short/Close")->active_self());
  EXPECT_TRUE(
      engine::log().contains("dialogclose on /Short/Close: parent has 2 children, expected 5"));
}

}  // namespace
}  // namespace devtest
