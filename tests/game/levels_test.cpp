// Every level of the shipped level scene is solved by its replay script
// (assets/levels/replay/level-NN.txt) through the headless driver, as a
// player would, on a landscape and on a portrait phone: the right answer
// (pressed three times) pays exactly 15 coins once and earns 3 stars, the
// win dialog opens 2 s later beside the answer and says why it was right.
// Every piece a child must touch is big enough for a finger.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/boot.hpp"
#include "game/shipped_levels.hpp"
#include "level/anim_controller.hpp"
#include "level/drag_itmes.hpp"
#include "level/dragable_items_one.hpp"
#include "level/drip_task.hpp"
#include "level/gameplay_controller.hpp"
#include "level/move_camera_verticle.hpp"
#include "level/win_explanation.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "state/app_state.hpp"
#include "support/build_contents.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRightAnswerCoins = 15;
constexpr int kWinDialogFrames = 150;  // 2 s at 60 frames per second, with room to spare
constexpr const char* kWinDialog = "/WinCanvas/Win";
constexpr const char* kExplanation = "/WinCanvas/Win/Explain";
constexpr float kFingerPixels = 48;  // the smallest target a child's finger hits reliably, CSS px

using TempDir = testsupport::TempDir;

using shipped::level_count;
using shipped::level_node;
using shipped::read_file;
using shipped::replay_file;

// The commands a player's hands can give. A replay that sets a preference,
// calls an operation or clicks a button without touching it would prove
// nothing about the level.
const std::set<std::string> kPlayerCommands = {"frames",     "advance", "tap",
                                               "tap-object", "drag",    "touch"};

std::vector<std::string> commands_of(const std::string& script) {
  std::vector<std::string> out;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    out.push_back(engine::Driver::split(line).front());
  }
  return out;
}

// The script's last command (the right answer, in a replay).
std::string last_command(const std::string& script) {
  std::istringstream in(script);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] != '#') last = line.substr(first);
  }
  return last;
}

// What the level's own mechanism leaves behind once the replay solved it:
// the win alone would not show that a piece was really dragged, wiped,
// knocked down or scrolled to (the answer object can be reached anyway).
enum class After {
  Gone,           // a drag item placed on its spot (destroyed)
  Shown,          // active in the hierarchy
  Hidden,         // inactive
  Wiped,          // a cavity's sprite alpha at 0 or below
  Fallen,         // a cavity falling (gravity on, below where it started)
  Playing,        // its animator switched on
  ScrolledEnd,    // the level camera at the right end of its range
  ScrolledStart,  // the level camera at the left end of its range
  Flipped,        // a flip piece shows its flipped picture
};

struct Trace {
  int level;
  const char* path;  // below the level node
  After after;
};

const Trace kTraces[] = {
    {6, "Night", After::Playing},
    {9, "Drop", After::Hidden},
    {9, "Tulip", After::Shown},
    {12, "Boot", After::Gone},
    {15, "Mud1", After::Wiped},
    {15, "Mud2", After::Wiped},
    {15, "Mud3", After::Wiped},
    {15, "Mud4", After::Wiped},
    {16, "Hen", After::Gone},
    {17, "Drop", After::Hidden},
    {17, "Rainbow", After::Shown},
    {18, "Coconut1", After::Fallen},
    {18, "Coconut2", After::Fallen},
    {18, "Coconut3", After::Fallen},
    {19, "Hats/Hat1", After::Flipped},
    {19, "Hats/Hat2", After::Flipped},
    {19, "Hats/Hat3", After::Flipped},
    {21, "LevelCamera", After::ScrolledEnd},
    {22, "CardBox/Card/Sparkle", After::Shown},
    {23, "Apple1", After::Fallen},
    {23, "Apple2", After::Fallen},
    {23, "Apple3", After::Fallen},
    {23, "Apple4", After::Fallen},
    {24, "Pot", After::Gone},
    {24, "KeyFly", After::Playing},
    {25, "Leaves1", After::Fallen},
    {25, "Leaves2", After::Fallen},
    {25, "Leaves3", After::Fallen},
    {27, "Drop", After::Hidden},
    {27, "Green", After::Shown},
    {28, "Star", After::Gone},
    {28, "Heart", After::Gone},
    {29, "Teddy", After::Fallen},
    {29, "Brick", After::Fallen},
    {29, "Ball", After::Fallen},
    {30, "LevelCamera", After::ScrolledEnd},
    {31, "LevelCamera", After::ScrolledEnd},
    {32, "Drop", After::Hidden},
    {32, "Ice", After::Shown},
    {41, "Box", After::Gone},
    {42, "Box", After::Gone},
    {47, "Race", After::Playing},
    {49, "Web1", After::Fallen},
    {49, "Web2", After::Fallen},
    {49, "Web3", After::Fallen},
    {52, "Drop", After::Hidden},
    {52, "Wood", After::Shown},
    {53, "LevelCamera", After::ScrolledEnd},
    {60, "Answer/Buttons", After::Hidden},
    {60, "Answer/Hatch", After::Playing},
    {61, "Shells/Shell1", After::Flipped},
    {61, "Shells/Shell1/Crab", After::Shown},
    {62, "Fog1", After::Wiped},
    {62, "Fog2", After::Wiped},
    {62, "Fog3", After::Wiped},
    {62, "Fog4", After::Wiped},
    {63, "Fog1", After::Wiped},
    {63, "Fog2", After::Wiped},
    {64, "Boxes/Box2", After::Flipped},
    {64, "Boxes/Box2/Kitten", After::Shown},
    {69, "LevelCamera", After::ScrolledStart},
    {70, "Dust1", After::Wiped},
    {70, "Dust2", After::Wiped},
    {103, "Answer/Buttons", After::Hidden},
    {103, "Answer/Jump", After::Playing},
};

// Empty when the trace holds, else what was found instead.
std::string check(engine::Engine& e, const Trace& t, float start_y) {
  const std::string path = level_node(t.level) + "/" + t.path;
  engine::SceneObject* o = e.find_path(path);
  if (t.after == After::Gone) return o ? path + " is still there" : "";
  if (!o) return path + " is missing";
  switch (t.after) {
    case After::Shown:
      return o->active_in_hierarchy() ? "" : path + " is not shown";
    case After::Hidden:
      return o->active_self() ? path + " is still shown" : "";
    case After::Wiped: {
      auto* r = o->get<engine::SpriteRenderer>();
      return r && r->color.a <= 0 ? "" : path + " is not wiped clean";
    }
    case After::Fallen: {
      auto* body = o->get<engine::RigidBody>();
      return body && body->gravityScale == 1 && o->position().y < start_y ? ""
                                                                          : path + " did not fall";
    }
    case After::Playing: {
      auto* a = o->get<engine::Animator>();
      return a && a->enabled() ? "" : path + " does not play";
    }
    case After::ScrolledEnd: {
      auto* pan = o->get<game::MoveCameraVerticle>();
      return pan && o->position().x == pan->right ? "" : path + " is not at the end of its range";
    }
    case After::ScrolledStart: {
      auto* pan = o->get<game::MoveCameraVerticle>();
      return pan && o->position().x == pan->left ? "" : path + " is not at the start of its range";
    }
    case After::Flipped: {
      auto* image = o->get<engine::UiImage>();
      auto* flip = o->get<game::AnimController>();
      return image && flip && image->sprite == flip->Flipped ? "" : path + " is not turned over";
    }
    case After::Gone:
      break;
  }
  return "";
}

// Empty when the open win dialog (its panel and ribbon) leaves the centre of
// the level's right answer in sight, else what covers it.
std::string dialog_covers_answer(engine::Engine& e, const engine::SceneObject& node) {
  std::vector<engine::Vec2> answers;  // screen points
  std::function<void(const engine::SceneObject&, const engine::Canvas*)> walk =
      [&](const engine::SceneObject& o, const engine::Canvas* canvas) {
        if (auto* c = o.get<engine::Canvas>()) canvas = c;
        if (auto* g = o.get<game::GameplayController>(); g && g->IsRight && o.active_in_hierarchy())
          if (auto* box = o.get<engine::BoxCollider>()) {
            const engine::Rect r = box->bounds();
            answers.push_back(
                e.main_camera()->world_to_screen({r.x + r.w / 2, r.y + r.h / 2, 0}).xy());
          }
        if (e.selected_ui() == &o && canvas) {
          const engine::Rect r = canvas->screen_rect_of(o);
          answers.push_back({r.x + r.w / 2, r.y + r.h / 2});
        }
        for (const engine::SceneObject* ch : o.children()) walk(*ch, canvas);
      };
  walk(node, nullptr);
  const engine::Canvas& canvas = e.find_path("/WinCanvas")->require<engine::Canvas>();
  for (const char* part : {"/WinCanvas/Win/Panel", "/WinCanvas/Win/Ribbon"}) {
    const engine::Rect r = canvas.screen_rect_of(*e.find_path(part));
    for (engine::Vec2 a : answers)
      if (r.contains(a)) return std::string(part) + " covers the answer";
  }
  return "";
}

// A level number and whether the phone is held upright.
using LevelOnPhone = std::tuple<int, bool>;

class LevelReplay : public ::testing::TestWithParam<LevelOnPhone> {
 protected:
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }

  // The level scene as the selection screen opens it: levelNum chosen, a
  // fresh phone, nothing run yet.
  std::unique_ptr<engine::Engine> open_level(int level, bool portrait) {
    game::AppController::levelNum = level - 1;
    app::Options o;
    o.device_root = phone_.path();
    o.scene = "gameplay";
    o.portrait = portrait;
    std::string error;
    auto e = app::boot(o, error);
    if (!e) ADD_FAILURE() << "boot failed: " << error;
    return e;
  }

  TempDir phone_;
};

TEST_P(LevelReplay, ReplaySolvesTheLevel) {
  const auto [level, portrait] = GetParam();
  const std::string script = read_file(replay_file(level));
  ASSERT_FALSE(script.empty()) << replay_file(level) << " is missing or empty";
  for (const std::string& c : commands_of(script))
    EXPECT_TRUE(kPlayerCommands.count(c)) << "replay uses '" << c << "', which no player can do";

  auto game = open_level(level, portrait);
  ASSERT_TRUE(game);
  engine::Engine& e = *game;
  auto& prefs = e.services().prefs();
  const int coins_before = prefs.get_int("coins");

  std::vector<const Trace*> traces;
  std::vector<float> start_y;
  for (const Trace& t : kTraces) {
    if (t.level != level) continue;
    traces.push_back(&t);
    engine::SceneObject* o = e.find_path(level_node(level) + "/" + t.path);
    start_y.push_back(o ? o->position().y : 0.0f);
  }

  std::ostringstream out;
  engine::Driver driver(e, out);
  std::istringstream in(script);
  ASSERT_EQ(driver.run(in), 0) << out.str();
  // The right answer pressed twice more before the dialog opens pays nothing
  // more: one answer pays once.
  const std::string last = last_command(script);
  if (last.rfind("tap-object ", 0) == 0) {
    std::istringstream again(last + "\nframes 2\n" + last + "\n");
    ASSERT_EQ(driver.run(again), 0) << out.str();
  }

  EXPECT_EQ(e.scene_name(), "gameplay");
  const std::string node = level_node(level);
  engine::SceneObject* shown = e.find_path(node);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->active_in_hierarchy()) << node << " is not the level on show";

  // The celebration plays where the player is looking, however far a wide
  // level's camera has scrolled: the particles' origin lies inside the view.
  engine::SceneObject* particles = e.find_path("/Particles");
  ASSERT_NE(particles, nullptr);
  EXPECT_TRUE(particles->active_in_hierarchy());
  const engine::Vec3 seen = e.main_camera()->world_to_screen(particles->position());
  EXPECT_TRUE(seen.x >= 0 && seen.x <= e.screen().width && seen.y >= 0 &&
              seen.y <= e.screen().height)
      << "the particles play at screen (" << seen.x << ", " << seen.y << ")";

  // The script ends with the right answer given; the dialog follows 2 s later.
  engine::SceneObject* win = e.find_path(kWinDialog);
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(win->active_in_hierarchy())
      << "the replay should end at the right answer, before the dialog";
  for (int i = 0; i < kWinDialogFrames && !win->active_in_hierarchy(); ++i) e.step();
  EXPECT_TRUE(win->active_in_hierarchy()) << "the win dialog did not open";
  EXPECT_EQ(prefs.get_int("coins") - coins_before, kRightAnswerCoins);
  // A first answer that is right earns all three stars, and the level keeps them.
  EXPECT_EQ(game::AppController::starCounter, 3);
  EXPECT_EQ(prefs.get_int("Stars" + std::to_string(level)), 3);
  const std::string covered = dialog_covers_answer(e, *shown);
  EXPECT_TRUE(covered.empty()) << covered;
  engine::SceneObject* why = e.find_path(kExplanation);
  ASSERT_NE(why, nullptr);
  EXPECT_FALSE(why->require<engine::UiText>().text.empty())
      << "the win dialog says nothing about why";

  for (size_t i = 0; i < traces.size(); ++i) {
    const std::string found = check(e, *traces[i], start_y[i]);
    EXPECT_TRUE(found.empty()) << found;
  }

  // A player's solution: no wrong answer on the way, and no script failure.
  std::vector<std::string> faults;
  for (const std::string& l : engine::log().lines())
    if (l.rfind("Exception in ", 0) == 0 || l == "Wrong answer!" || l == "wrong answer!")
      faults.push_back(l);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelReplay,
                         ::testing::Combine(::testing::Range(1, level_count() + 1),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<LevelOnPhone>& info) {
                           char name[32];
                           std::snprintf(name, sizeof name, "Level%02d%s", std::get<0>(info.param),
                                         std::get<1>(info.param) ? "Portrait" : "Landscape");
                           return std::string(name);
                         });

// The level scene on a fresh phone, as the first level opens it; empty (and
// a test failure) when the game does not boot.
std::unique_ptr<engine::Engine> open_level_scene(const TempDir& phone) {
  engine::Registry::instance().reset_statics();
  app::Options o;
  o.device_root = phone.path();
  o.scene = "gameplay";
  std::string error;
  auto e = app::boot(o, error);
  if (!e) ADD_FAILURE() << "boot failed: " << error;
  return e;
}

// The scene holds exactly one replay per level, and no level without one.
TEST(LevelScene, OneReplayPerLevel) {
  TempDir phone;
  auto e = open_level_scene(phone);
  ASSERT_TRUE(e);
  engine::SceneObject* levels = e->find_path("/Levels");
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->child_count(), level_count());
  for (int n = 1; n <= level_count() + 1; ++n)
    EXPECT_EQ(fs::exists(replay_file(n)), n <= level_count()) << replay_file(n);
}

// Each level has its own sentence in the win dialog, and the dialog shows
// the one of the level on show, with its line breaks.
TEST(LevelScene, EachLevelExplainsItsOwnAnswer) {
  TempDir phone;
  auto e = open_level_scene(phone);
  ASSERT_TRUE(e);
  engine::SceneObject* why = e->find_path(kExplanation);
  ASSERT_NE(why, nullptr);
  engine::SceneObject* levels = e->find_path("/Levels");
  ASSERT_NE(levels, nullptr);
  testsupport::build_all_contents(*levels);
  std::set<std::string> sentences;
  for (int i = 0; i < level_count(); ++i) {
    const game::LevelExplanation* own = game::WinExplanation::of_level(levels, i);
    ASSERT_NE(own, nullptr) << "level " << i + 1 << " has no sentence";
    EXPECT_FALSE(own->sentence.empty()) << "level " << i + 1;
    EXPECT_TRUE(sentences.insert(own->sentence).second) << "level " << i + 1 << " repeats a reason";
  }
  EXPECT_EQ(game::WinExplanation::of_level(levels, level_count()), nullptr);
  EXPECT_EQ(game::WinExplanation::of_level(levels, -1), nullptr);
  EXPECT_EQ(game::WinExplanation::shown("One,/two!"), "One,\ntwo!");

  game::AppController::levelNum = 6;  // level 7
  why->parent()->set_active(true);
  EXPECT_EQ(why->require<engine::UiText>().text,
            game::WinExplanation::shown(game::WinExplanation::of_level(levels, 6)->sentence));
}

// What a child must touch, in every shipped scene: in the level scene the
// tappable pieces, drag items, tools and drips (their collider boxes), in the
// others every collider; and every button (where a press hits it, its tap
// area). Each at least a fingertip, 48 CSS px, wide and high on a 844x390
// landscape phone.
TEST(ShippedScenes, EveryTargetIsBigEnoughForAFingerOnAPhone) {
  constexpr int kPhoneWidth = 844, kPhoneHeight = 390;
  float smallest = 1e9f;
  std::string smallest_at;
  int checked = 0;
  for (const char* scene : {"gameplay", "Selection", "01 Meniu", "Consent", "P-Splash"}) {
    SCOPED_TRACE(scene);
    engine::Registry::instance().reset_statics();
    TempDir phone;
    app::Options o;
    o.device_root = phone.path();
    o.scene = scene;
    o.width = kPhoneWidth;
    o.height = kPhoneHeight;
    o.size_given = true;
    std::string error;
    auto e = app::boot(o, error);
    ASSERT_TRUE(e) << "boot failed: " << error;
    e->step();
    const bool level_scene = std::string(scene) == "gameplay";
    if (level_scene) {  // every level, not only the one a player is shown
      engine::SceneObject* levels = e->find_path("/Levels");
      ASSERT_NE(levels, nullptr);
      testsupport::build_all_contents(*levels);
    }
    auto measure = [&](const engine::SceneObject& obj, float w, float h) {
      EXPECT_GE(w, kFingerPixels) << obj.path() << " is too narrow";
      EXPECT_GE(h, kFingerPixels) << obj.path() << " is too low";
      if (std::min(w, h) < smallest) {
        smallest = std::min(w, h);
        smallest_at = obj.path();
      }
      ++checked;
    };
    std::function<void(engine::SceneObject&, const engine::Canvas*)> walk =
        [&](engine::SceneObject& obj, const engine::Canvas* canvas) {
          if (auto* c = obj.get<engine::Canvas>()) canvas = c;
          const bool touched = obj.get<game::GameplayController>() || obj.get<game::DragItmes>() ||
                               obj.get<game::DragableItemsOne>() || obj.get<game::DripTask>();
          auto* box = obj.get<engine::BoxCollider>();
          if (touched) {
            EXPECT_NE(box, nullptr) << obj.path() << " has nothing to touch";
          }
          if (box && box->enabled() && (touched || !level_scene)) {
            const engine::Rect r = box->bounds();
            const engine::Vec3 a = e->main_camera()->world_to_screen({r.x, r.y, 0});
            const engine::Vec3 b = e->main_camera()->world_to_screen({r.x + r.w, r.y + r.h, 0});
            measure(obj, std::abs(b.x - a.x), std::abs(b.y - a.y));
          }
          if (auto* button = obj.get<engine::UiButton>(); button && canvas) {
            const engine::Rect r = button->tap_rect(*canvas);
            measure(obj, r.w, r.h);
          }
          for (engine::SceneObject* ch : obj.children()) walk(*ch, canvas);
        };
    for (engine::SceneObject* root : e->roots()) walk(*root, nullptr);
  }
  std::printf("smallest target on a %dx%d phone: %.1f px (%s)\n", kPhoneWidth, kPhoneHeight,
              smallest, smallest_at.c_str());
  EXPECT_GT(checked, 5 * level_count()) << "the walk found too few targets to mean anything";
}

}  // namespace
