// The level map on the shipped assets: one button per level in level order,
// a page at a time, turned by a swipe or by the arrows, and opening at the
// page of the level played last.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "navigation/level_pages.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "platform/prefs/pref_store.hpp"
#include "state/app_state.hpp"
#include "support/object_at.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStrip = "/Canvas/Levels";
constexpr float kPageWidth = 1800;  // canvas units from one page to the next (the scene's)

int level_count() {
  std::ifstream in(fs::path(PR_SOURCE_ASSETS_DIR) / "text" / "levels.json");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  int n = 0;
  for (size_t at = text.find("\"id\":"); at != std::string::npos; at = text.find("\"id\":", at + 1))
    ++n;
  return n;
}

class LevelMap : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }

  void open(int level_num = 0) {
    driver.reset();
    game.reset();
    engine::Registry::instance().reset_statics();
    game::AppController::levelNum = level_num;
    app::Options o;
    o.device_root = phone.path();
    o.scene = "Selection";
    std::string error;
    game = app::boot(o, error);
    ASSERT_TRUE(game) << error;
    driver = std::make_unique<engine::Driver>(*game, replies);
    cmd("frames 1");
    rest_x = strip().local_position().x + pages().page * kPageWidth;
  }
  void preset_int(const std::string& key, int value) {
    engine::PrefStore store(phone.path() / "prefs.db");
    store.set_int(key, value);
  }
  void cmd(const std::string& line) { driver->execute(line); }
  engine::SceneObject& obj(const std::string& path) { return testsupport::object_at(*game, path); }
  bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
  engine::SceneObject& strip() { return obj(kStrip); }
  game::LevelPages& pages() { return strip().require<game::LevelPages>(); }
  float strip_x() { return strip().local_position().x; }
  // The strip's x when page `p` is shown.
  float page_x(int p) { return rest_x - static_cast<float>(p) * kPageWidth; }
  // A finger drawn sideways across the screen at mid height, then lifted.
  void swipe(int from_x, int to_x) {
    cmd("touch 0 began " + std::to_string(from_x) + " 360");
    cmd("frames 1");
    for (int i = 1; i <= 6; ++i) {
      cmd("touch 0 moved " + std::to_string(from_x + (to_x - from_x) * i / 6) + " 360");
      cmd("frames 1");
    }
    cmd("touch 0 ended " + std::to_string(to_x) + " 360");
    cmd("frames 1");
  }
  void settle() { cmd("frames 60"); }

  testsupport::TempDir phone;
  std::unique_ptr<engine::Engine> game;
  std::ostringstream replies;
  std::unique_ptr<engine::Driver> driver;
  float rest_x = 0;
};

TEST_F(LevelMap, HoldsEveryLevelInLevelOrderAPageApart) {
  open();
  const int n = level_count();
  ASSERT_EQ(strip().child_count(), n);
  EXPECT_EQ(pages().PageCount(), (n + pages().perPage - 1) / pages().perPage);
  for (int i = 0; i < n; ++i) {
    engine::SceneObject& b = *strip().children()[static_cast<size_t>(i)];
    SCOPED_TRACE(b.path());
    EXPECT_EQ(b.name, std::to_string(i + 1));  // the level key
    ASSERT_GT(b.child_count(), 0);
    EXPECT_EQ(b.children()[0]->name, "Lock");
    // A locked tile still says which level it is.
    const engine::SceneObject* number = game->find_path(b.path() + "/Lock/Number");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->require<engine::UiText>().text, b.name);
    EXPECT_NE(b.get<engine::UiButton>(), nullptr);
    // Same place on its page as the button of the first page in its slot.
    const int page = i / pages().perPage;
    const engine::SceneObject& twin = *strip().children()[static_cast<size_t>(i % pages().perPage)];
    EXPECT_FLOAT_EQ(b.local_position().x - twin.local_position().x, page * kPageWidth);
    EXPECT_FLOAT_EQ(b.local_position().y, twin.local_position().y);
  }
}

TEST_F(LevelMap, ArrowsTurnThePagesAndHideAtTheEnds) {
  open();
  const int last = (level_count() + pages().perPage - 1) / pages().perPage - 1;
  ASSERT_EQ(pages().PageCount(), last + 1);
  ASSERT_GE(last, 1);
  EXPECT_FALSE(active("/Canvas/Pages/Previous"));
  EXPECT_TRUE(active("/Canvas/Pages/Next"));
  EXPECT_TRUE(active("/Canvas/Pages/Dots/Dot1/On"));
  EXPECT_FALSE(active("/Canvas/Pages/Dots/Dot2/On"));

  cmd("click /Canvas/Pages/Next");
  cmd("frames 2");
  EXPECT_LT(strip_x(), page_x(0));  // on its way,
  EXPECT_GT(strip_x(), page_x(1));  // not there in one jump
  settle();
  EXPECT_EQ(strip_x(), page_x(1));
  EXPECT_TRUE(active("/Canvas/Pages/Previous"));
  EXPECT_TRUE(active("/Canvas/Pages/Dots/Dot2/On"));
  EXPECT_FALSE(active("/Canvas/Pages/Dots/Dot1/On"));

  for (int p = 2; p <= last; ++p) {
    EXPECT_TRUE(active("/Canvas/Pages/Next")) << "page " << p;
    cmd("click /Canvas/Pages/Next");
    settle();
  }
  EXPECT_EQ(pages().page, last);
  EXPECT_EQ(strip_x(), page_x(last));
  EXPECT_FALSE(active("/Canvas/Pages/Next"));
  EXPECT_TRUE(active("/Canvas/Pages/Dots/Dot" + std::to_string(last + 1) + "/On"));

  pages().NextPage();  // past the last page: stays
  settle();
  EXPECT_EQ(pages().page, last);
  EXPECT_EQ(strip_x(), page_x(last));

  cmd("click /Canvas/Pages/Previous");
  settle();
  EXPECT_EQ(strip_x(), page_x(last - 1));
  EXPECT_EQ(pages().page, last - 1);
}

TEST_F(LevelMap, ASwipeTurnsThePageAShortOneDoesNot) {
  struct Case {
    const char* what;
    int from_x, to_x;
    int start_page, end_page;
  } cases[] = {
      {"long swipe left: next page", 1000, 500, 0, 1},
      {"long swipe right: page before", 300, 900, 1, 0},
      {"short move: stays", 700, 640, 0, 0},
      {"right on the first page: stays", 300, 1000, 0, 0},
      {"left on the last page: stays", 1000, 300, -1, -1},
  };
  const int last = (level_count() + 31) / 32 - 1;
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    if (c.start_page < 0) c.start_page = c.end_page = last;  // the last page, however many
    open(c.start_page * 32);
    ASSERT_EQ(pages().page, c.start_page);
    swipe(c.from_x, c.to_x);
    settle();
    EXPECT_EQ(pages().page, c.end_page);
    EXPECT_EQ(strip_x(), page_x(c.end_page));
  }
}

TEST_F(LevelMap, TheStripFollowsTheFingerUntilItIsLifted) {
  open();
  cmd("touch 0 began 900 360");
  cmd("frames 1");
  cmd("touch 0 moved 800 360");
  cmd("frames 1");
  // 100 screen pixels are 100 canvas units on a 1280x720 screen.
  EXPECT_NEAR(strip_x(), page_x(0) - 100, 0.01);
  cmd("touch 0 moved 700 360");
  cmd("frames 1");
  EXPECT_NEAR(strip_x(), page_x(0) - 200, 0.01);
  // A second finger ends the gesture without a turn.
  cmd("touch 1 began 300 300");
  cmd("frames 1");
  cmd("touch 0 ended 100 360");
  cmd("touch 1 ended 300 300");
  cmd("frames 1");
  settle();
  EXPECT_EQ(pages().page, 0);
  EXPECT_EQ(strip_x(), page_x(0));
}

TEST_F(LevelMap, OpensAtThePageOfTheLevelPlayedLast) {
  open(39);  // level 40 was played last
  EXPECT_EQ(pages().page, 1);
  EXPECT_EQ(strip_x(), page_x(1));
  EXPECT_TRUE(active("/Canvas/Pages/Previous"));
  open(5);
  EXPECT_EQ(pages().page, 0);
}

TEST_F(LevelMap, ALevelOnTheSecondPageOpensWithATap) {
  preset_int("33", 1);
  open();
  swipe(1000, 500);
  settle();
  cmd("tap-object /Canvas/Levels/33");
  EXPECT_EQ(pages().page, 1);  // a tap is no swipe
  cmd("frames 40");
  EXPECT_EQ(game->scene_name(), "gameplay");
  EXPECT_EQ(game::AppController::levelNum, 32);
}

// The button under the finger travels with the strip; lifting the finger
// over it after a swipe must not count as a tap on it.
TEST_F(LevelMap, ASwipeThatStartsOnAButtonOpensNoLevel) {
  preset_int("15", 1);
  open();
  // (1000, 360) is over button 15 (unlocked) and (1000, 480) over button 7 (locked).
  for (int y : {360, 480}) {
    SCOPED_TRACE(y);
    cmd("touch 0 began 1000 " + std::to_string(y));
    cmd("frames 1");
    cmd("touch 0 moved 700 " + std::to_string(y));
    cmd("frames 1");
    cmd("touch 0 moved 940 " + std::to_string(y));
    cmd("frames 1");
    cmd("touch 0 ended 940 " + std::to_string(y));  // back short of a page turn
    cmd("frames 40");
    EXPECT_EQ(game->scene_name(), "Selection");
    EXPECT_FALSE(active("/Canvas/Buy"));
    EXPECT_EQ(pages().page, 0);
  }
  cmd("tap-object /Canvas/Levels/15");  // and a tap still opens it
  cmd("frames 40");
  EXPECT_EQ(game->scene_name(), "gameplay");
  EXPECT_EQ(game::AppController::levelNum, 14);
}

TEST_F(LevelMap, AnOpenDialogKeepsTheMapStill) {
  open();
  cmd("click /Canvas/Levels/40");  // locked: the buy dialog opens
  cmd("frames 1");
  ASSERT_TRUE(active("/Canvas/Buy"));
  swipe(1000, 400);
  settle();
  EXPECT_EQ(pages().page, 0);
  EXPECT_EQ(strip_x(), page_x(0));
}

// A solved level shows its best stars under its number, an unsolved one
// none; the map shows every star won beside the page dots. A stored value
// out of range shows as the nearest one.
TEST_F(LevelMap, SolvedLevelsShowTheirStarsAndTheMapTheirTotal) {
  preset_int("2", 1);
  preset_int("Stars1", 3);
  preset_int("Stars2", 1);
  preset_int("Stars5", 7);  // edited by hand: shows 3
  open();
  auto lit = [&](int level) {
    const std::string row = std::string(kStrip) + "/" + std::to_string(level) + "/Stars";
    if (!active(row)) return 0;
    int n = 0;
    for (int k = 1; k <= 3; ++k) n += active(row + "/S" + std::to_string(k) + "/Lit");
    return n;
  };
  EXPECT_EQ(lit(1), 3);
  EXPECT_EQ(lit(2), 1);
  EXPECT_EQ(lit(3), 0);
  EXPECT_FALSE(active(std::string(kStrip) + "/3/Stars"));
  EXPECT_EQ(lit(5), 3);
  EXPECT_EQ(obj("/Canvas/Pages/StarTotal/Count").require<engine::UiText>().text,
            "7 / " + std::to_string(3 * level_count()));
}

}  // namespace
