// One rule for wrong answers, the same in every level of the shipped level
// scene: a wrong tap on a piece, or a wrong answer button, plays the buzzer
// and shows the cross for half a second; it pays nothing, opens no dialog
// and leaves the level on show, so the child plays on and the level's own
// replay still solves it afterwards (docs/levels.md, "Wrong answers").
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "app/boot.hpp"
#include "game/shipped_levels.hpp"
#include "level/gameplay_controller.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "platform/headless/recording_audio.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kCrossFrames = 40;  // the cross lasts 0.5 s: 30 frames at 60 per second, and some
constexpr int kWinFrames = 150;   // the win dialog follows the right answer 2 s later
// Levels where looking is the whole puzzle: flips and drags show what hides,
// and every piece that answers is the right one (docs/levels.md).
const std::set<int> kNoWrongAnswer = {64};

using shipped::level_count;
using shipped::level_node;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether `arg` of a Submit button is the right answer for `field`, the text
// of the level's answer field, compared as LevelController compares it.
bool submits_right(const engine::Value& arg, const std::string& field) {
  if (const int* n = std::get_if<int>(&arg)) {
    int shown = 0;
    return std::sscanf(field.c_str(), "%d", &shown) == 1 ? *n == shown : *n == 0;
  }
  if (const std::string* s = std::get_if<std::string>(&arg)) return *s == upper(field);
  return false;
}

class WrongAnswer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    game::AppController::levelNum = GetParam() - 1;
    app::Options o;
    o.device_root = phone_.path();
    o.scene = "gameplay";
    std::string error;
    game_ = app::boot(o, error);
    ASSERT_TRUE(game_) << "boot failed: " << error;
  }

  engine::Engine& e() { return *game_; }

  // The driver command that gives a wrong answer as a player would: a tap on
  // a wrong piece the finger can reach (on screen, on top at its centre), or
  // on an answer button whose value is not the answer. Empty when none.
  std::string wrong_move(const engine::SceneObject& node) {
    std::string field;
    if (node.child_count() > 2 && node.child(2).child_count() > 0 &&
        node.child(2).child(0).child_count() > 1)
      if (auto* t = node.child(2).child(0).child(1).get<engine::UiText>()) field = t->text;
    std::string found;
    walk(node, [&](const engine::SceneObject& o) {
      if (!found.empty() || !o.active_in_hierarchy()) return;
      if (auto* g = o.get<game::GameplayController>(); g && !g->IsRight && reachable(o))
        found = "tap-object " + o.path();
      if (auto* b = o.get<engine::UiButton>(); b && b->interactable)
        for (const engine::BoundCall& call : b->onClick)
          if (call.method && call.method->name == "Submit" && !call.args.empty() &&
              !submits_right(call.args[0], field))
            found = "tap-object " + o.path();
    });
    return found;
  }

  template <class F>
  static void walk(const engine::SceneObject& o, const F& visit) {
    visit(o);
    for (const engine::SceneObject* c : o.children()) walk(*c, visit);
  }

  bool reachable(const engine::SceneObject& o) {
    auto* box = o.get<engine::BoxCollider>();
    if (!box || !box->enabled()) return false;
    const engine::Rect r = box->bounds();
    const engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    const engine::Vec3 seen = e().main_camera()->world_to_screen(engine::Vec3(centre));
    return seen.x > 0 && seen.x < e().screen().width && seen.y > 0 &&
           seen.y < e().screen().height && e().collider_at(centre) == box;
  }

  int copies_of(std::string_view name) {
    int n = 0;
    for (const engine::SceneObject* r : e().roots())
      if (r->name.starts_with(name) && !r->destroyed()) ++n;
    return n;
  }

  // What the player sees and hears at this moment, in one line, so every
  // level is held to the same words.
  std::string outcome(int coins_before, size_t sounds_before) {
    int wrong = 0, right = 0;
    for (const std::string& l : engine::log().lines()) {
      if (l == "Wrong answer!" || l == "wrong answer!") ++wrong;
      if (l == "Right answer!" || l == "right answer!") ++right;
    }
    const auto& heard = static_cast<engine::RecordingAudio&>(e().audio()).events();
    int buzzer = 0;
    for (size_t i = sounds_before; i < heard.size(); ++i)
      if (heard[i].clip.ends_with("wrong.ogg") && heard[i].kind != "stop") ++buzzer;
    std::string dialogs;
    engine::SceneObject* all = e().find_path("/Dialogs");
    if (all)
      for (const engine::SceneObject* d : all->children())
        if (d->active_in_hierarchy()) dialogs += " " + d->name;
    if (engine::SceneObject* win = e().find_path("/WinCanvas/Win");
        win && win->active_in_hierarchy())
      dialogs += " Win";
    if (game::AppController::isDialogue) dialogs += " (isDialogue)";
    engine::SceneObject* node = e().find_path(level_node(GetParam()));
    return "wrong " + std::to_string(wrong) + ", right " + std::to_string(right) + ", buzzer " +
           std::to_string(buzzer) + ", crosses " + std::to_string(copies_of("Cross")) +
           ", coins +" + std::to_string(e().services().prefs().get_int("coins") - coins_before) +
           ", dialogs:" + (dialogs.empty() ? " none" : dialogs) +
           (node && node->active_in_hierarchy() ? ", level on show" : ", level gone");
  }

  testsupport::TempDir phone_;
  std::unique_ptr<engine::Engine> game_;
};

TEST_P(WrongAnswer, ShowsTheCrossAndTheChildPlaysOn) {
  const int level = GetParam();
  std::ostringstream out;
  engine::Driver driver(e(), out);
  std::istringstream start("frames 10\n");  // the question has begun, as the replays start
  ASSERT_EQ(driver.run(start), 0) << out.str();

  engine::SceneObject* node = e().find_path(level_node(level));
  ASSERT_NE(node, nullptr);
  const std::string move = wrong_move(*node);
  if (kNoWrongAnswer.count(level)) {
    EXPECT_EQ(move, "") << "level " << level
                        << " has a wrong answer now: take it off kNoWrongAnswer and docs/levels.md";
    return;
  }
  ASSERT_FALSE(move.empty()) << "level " << level << " offers no wrong answer to give";

  engine::log().clear();
  const int coins = e().services().prefs().get_int("coins");
  const size_t sounds = static_cast<engine::RecordingAudio&>(e().audio()).events().size();
  std::istringstream wrong(move + "\nframes 2\n");
  ASSERT_EQ(driver.run(wrong), 0) << out.str();
  EXPECT_EQ(outcome(coins, sounds),
            "wrong 1, right 0, buzzer 1, crosses 1, coins +0, dialogs: none, level on show")
      << "after: " << move;

  std::istringstream later("frames " + std::to_string(kCrossFrames) + "\n");
  ASSERT_EQ(driver.run(later), 0) << out.str();
  EXPECT_EQ(outcome(coins, sounds),
            "wrong 1, right 0, buzzer 1, crosses 0, coins +0, dialogs: none, level on show")
      << "half a second after: " << move;

  // The level goes on: its replay still solves it, and the win dialog opens.
  std::istringstream replay(shipped::read_file(shipped::replay_file(level)));
  ASSERT_EQ(driver.run(replay), 0) << out.str();
  engine::SceneObject* win = e().find_path("/WinCanvas/Win");
  ASSERT_NE(win, nullptr);
  for (int i = 0; i < kWinFrames && !win->active_in_hierarchy(); ++i) e().step();
  EXPECT_TRUE(win->active_in_hierarchy()) << "the level cannot be won after " << move;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, WrongAnswer, ::testing::Range(1, level_count() + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "Level%02d", info.param);
                           return std::string(name);
                         });

}  // namespace
