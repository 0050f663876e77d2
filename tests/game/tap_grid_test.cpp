// Tapping at random does not pay like thinking: a blind grid of taps over
// the play area (below the HUD bar, 60 px apart, one every tenth of a
// second) earns at most one star on any shipped level, and never wins a
// level whose answer is out of a finger's reach when it opens (hidden, under
// another piece or scrolled away) until something is dragged, wiped or
// scrolled, which no tap can do. Through the headless driver, as a player.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "game/shipped_levels.hpp"
#include "level/game_play_manager.hpp"
#include "level/gameplay_controller.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kColumns = 21, kRows = 9;  // 189 taps
constexpr int kSpacing = 60;             // screen pixels at 1280x720
constexpr int kFirstX = 40, kFirstY = 120;
constexpr int kFramesPerTap = 6;  // tap takes 2 of them: a tap every 0.1 s
constexpr int kWinFrames = 150;   // the win dialog follows the right answer 2 s later

// Whether the level's replay moves something (a drag, a pan, a wipe, a
// swipe): what a tap cannot do.
bool replay_moves(int level) {
  std::istringstream in(shipped::read_file(shipped::replay_file(level)));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("drag ", 0) == 0 || line.rfind("touch ", 0) == 0) return true;
  return false;
}

// Whether a finger can reach the right piece of the level on show: active,
// on screen and on top at its centre. Answer buttons are always in reach.
bool answer_in_reach(engine::Engine& e, const engine::SceneObject& node) {
  bool found = false;
  std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
    if (found || !o.active_in_hierarchy()) return;
    if (o.get<engine::UiButton>() && o.parent() && o.parent()->name == "Buttons") found = true;
    auto* g = o.get<game::GameplayController>();
    auto* box = o.get<engine::BoxCollider>();
    if (g && g->IsRight && box && box->enabled()) {
      const engine::Rect r = box->bounds();
      const engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
      const engine::Vec3 seen = e.main_camera()->world_to_screen(engine::Vec3(centre));
      found = seen.x > 0 && seen.x < e.screen().width && seen.y > 0 && seen.y < e.screen().height &&
              e.collider_at(centre) == box;
    }
    for (const engine::SceneObject* ch : o.children()) walk(*ch);
  };
  walk(node);
  return found;
}

// The grid's taps, row by row from the top, as driver commands.
std::vector<std::string> grid_taps() {
  std::vector<std::string> taps;
  for (int row = kRows - 1; row >= 0; --row)
    for (int col = 0; col < kColumns; ++col)
      taps.push_back("tap " + std::to_string(kFirstX + col * kSpacing) + " " +
                     std::to_string(kFirstY + row * kSpacing) + "\nframes " +
                     std::to_string(kFramesPerTap - 2) + "\n");
  return taps;
}

class TapGrid : public ::testing::TestWithParam<int> {};

TEST_P(TapGrid, EarnsAtMostOneStarAndWinsNoHiddenAnswer) {
  const int level = GetParam();
  engine::Registry::instance().reset_statics();
  engine::log().clear();
  game::AppController::levelNum = level - 1;
  testsupport::TempDir phone;
  app::Options o;
  o.device_root = phone.path();
  o.scene = "gameplay";
  std::string error;
  auto e = app::boot(o, error);
  ASSERT_TRUE(e) << "boot failed: " << error;
  std::ostringstream out;
  engine::Driver driver(*e, out);
  std::istringstream start("frames 10\n");  // the question has begun, as the replays start
  ASSERT_EQ(driver.run(start), 0) << out.str();
  engine::SceneObject* node = e->find_path(shipped::level_node(level));
  ASSERT_NE(node, nullptr);
  // Hidden until something is moved (a tap that turns a piece over is no move).
  const bool hidden = !answer_in_reach(*e, *node) && replay_moves(level);
  // The grid stops at the first win, as the level does: what follows is the
  // win dialog's buttons, not the level.
  for (const std::string& tap : grid_taps()) {
    std::istringstream in(tap);
    ASSERT_EQ(driver.run(in), 0) << out.str();
    if (e->services().prefs().get_int("coins") > 0) break;
  }
  std::istringstream wait("frames " + std::to_string(kWinFrames) + "\n");
  ASSERT_EQ(driver.run(wait), 0) << out.str();

  const bool won = e->services().prefs().get_int("coins") > 0;
  const int stars = won ? game::AppController::starCounter : 0;
  std::printf("tap grid: level %d%s %s, %d stars\n", level, hidden ? " (hidden answer)" : "",
              won ? "won" : "not won", stars);
  // On every level the grid meets at least two wrong pieces before the right one.
  EXPECT_LE(stars, 1) << "a blind grid of taps meets the answer of level " << level << " too soon";
  if (hidden) {
    EXPECT_FALSE(won) << "a blind tap found a hidden answer";
  }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, TapGrid, ::testing::Range(1, shipped::level_count() + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "Level%02d", info.param);
                           return std::string(name);
                         });

}  // namespace
