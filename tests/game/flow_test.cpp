// The game's scenes as a player meets them, on the shipped assets: consent,
// splash, menu, selection and the level scene, and what the headless
// renderer draws of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "level/game_play_manager.hpp"
#include "level/gameplay_controller.hpp"
#include "level/type_writer_effect.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "platform/image/decode.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/scene/scene_file.hpp"
#include "state/app_state.hpp"
#include "support/object_at.hpp"
#include "support/temp_dir.hpp"

namespace flowtest {
namespace {

namespace fs = std::filesystem;

// One frame at 60 per second, about 16.7 ms. Timing tests allow two of them, so a wait of 1 s may
// measure up to about 1.033 s.
constexpr double kFrame = 1.0 / 60.0;

using TempDir = testsupport::TempDir;

// Runs the shipped game on a temporary phone folder. The phone is kept apart from the game, so a
// second launch() finds the prefs of the first, while new_phone() starts from nothing. Tests act
// through driver commands and read the result from the engine's objects and prefs.
class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }
  void TearDown() override {
    // The driver was built on *game, so it is dropped before the engine.
    driver.reset();
    game.reset();
  }

  // Starts the game on this test's phone, at build index 0 unless `scene` says otherwise.
  void launch(std::optional<std::string> scene = {}) {
    driver.reset();
    game.reset();
    engine::Registry::instance().reset_statics();  // a new process starts from the initial values
    app::Options o;
    o.device_root = phone->path();
    o.width = 1280;
    o.height = 720;
    o.size_given = true;
    o.scene = std::move(scene);
    std::string error;
    game = app::boot(o, error);
    ASSERT_TRUE(game) << error;
    driver = std::make_unique<engine::Driver>(*game, replies);
  }
  void new_phone() {
    // The game ends before its phone is replaced, so no engine is left running on the old folder.
    // A launch() must follow before commands are given.
    driver.reset();
    game.reset();
    phone = std::make_unique<TempDir>();
  }
  void preset_int(const std::string& key, int value) {
    // Writes straight into the prefs file the game will open. Call it before launch(): the store
    // is closed when this returns, and the game then starts with the value in place.
    engine::PrefStore store(phone->path() / "prefs.db");
    store.set_int(key, value);
  }

  // A driver command, as a replay script or a player at the keyboard gives it.
  void cmd(const std::string& line) { driver->execute(line); }
  engine::SceneObject& obj(const std::string& path) { return testsupport::object_at(*game, path); }
  bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
  engine::PrefStore& prefs() { return game->services().prefs(); }

  // Unscaled seconds until `done` holds (frames of 1/60 s); -1 when it does not within `limit`.
  double seconds_until(const std::function<bool()>& done, double limit) {
    // The condition is tested before the first step, so one that already holds gives 0. The limit
    // is tested before each further step, so a failing wait runs up to about a frame past it
    // before it returns -1.
    const double start = game->time().unscaledTime;
    while (!done()) {
      if (game->time().unscaledTime - start > limit) return -1;
      game->step();
    }
    return game->time().unscaledTime - start;
  }
  bool run_until(const std::function<bool()>& done, double limit) {
    // Only the -1 of a timeout is negative; a wait of 0 s counts as success.
    return seconds_until(done, limit) >= 0;
  }
  void run_for(double seconds) { cmd("advance " + std::to_string(seconds)); }
  bool in_scene(const std::string& name) { return game->scene_name() == name; }

  // Members are destroyed in reverse order, so the phone, declared first, outlives the game and
  // the driver.
  std::unique_ptr<TempDir> phone = std::make_unique<TempDir>();
  std::unique_ptr<engine::Engine> game;
  std::ostringstream replies;
  std::unique_ptr<engine::Driver> driver;
};

// --- consent and splash -------------------------------------------------------------------

TEST_F(Flow, FirstStartShowsTheConsentPanelAndWaitsForAnAnswer) {
  launch();
  EXPECT_EQ(game->scene_name(), "Consent");
  EXPECT_EQ(game->scene_build_index(), 0);
  EXPECT_TRUE(active("/Canvas/Consent"));
  EXPECT_FALSE(active("/Canvas/Welcome"));
  EXPECT_EQ(prefs().get_int("stime", 0), 1);
  // With consent given the scene changes after 1 s, so still being here after 5 s shows that the
  // game waits for an answer.
  run_for(5);
  EXPECT_EQ(game->scene_name(), "Consent");
  EXPECT_TRUE(active("/Canvas/Consent"));
  EXPECT_FALSE(prefs().has_key("Accepted"));
}

TEST_F(Flow, TheAcceptButtonTakesEffectOnlyWhileTheBoxIsTicked) {
  launch();
  const std::string panel = "/Canvas/Consent/Panel";
  cmd("click " + panel + "/Accept");  // not ticked yet
  cmd("frames 1");
  EXPECT_EQ(game->scene_name(), "Consent");
  cmd("click " + panel + "/Agree");
  EXPECT_TRUE(active(panel + "/Agree/Check"));
  cmd("click " + panel + "/AgreeLabel");  // the label unticks it again
  EXPECT_FALSE(active(panel + "/Agree/Check"));
  cmd("click " + panel + "/Accept");
  cmd("frames 1");
  EXPECT_EQ(game->scene_name(), "Consent");
  EXPECT_FALSE(prefs().has_key("Accepted"));

  // This is the third press on the toggle, after one that ticked it and one that unticked it, so
  // the box is ticked when Accept is clicked.
  cmd("click " + panel + "/Agree");
  cmd("click " + panel + "/Accept");
  cmd("frames 1");
  EXPECT_EQ(game->scene_name(), "P-Splash");
  EXPECT_EQ(prefs().get_int("Accepted", 0), 1);
}

TEST_F(Flow, AcceptedConsentReachesTheSplashAfterOneSecondAndTheMenuTwoSecondsLater) {
  preset_int("Accepted", 1);
  launch();
  EXPECT_FALSE(active("/Canvas/Consent"));
  EXPECT_TRUE(active("/Canvas/Welcome"));

  const double to_splash = seconds_until([&] { return in_scene("P-Splash"); }, 3);
  // The small allowance below 1 s covers rounding in the summed frame times; the two frames above
  // it cover the change being seen only between steps.
  EXPECT_GE(to_splash, 1.0 - 1e-6);
  EXPECT_LE(to_splash, 1.0 + 2 * kFrame);

  // seconds_until() takes a new start time on each call, so these 2 s count from the splash and
  // not from the launch.
  const double to_menu = seconds_until([&] { return game->scene_build_index() == 1; }, 4);
  EXPECT_GE(to_menu, 2.0 - 1e-6);
  EXPECT_LE(to_menu, 2.0 + 2 * kFrame);
  EXPECT_EQ(game->scene_name(), "01 Meniu");
  // What the splash started outlives it.
  for (const char* path : {"/Ads", "/Promotion Config", "/Splash", "/CrossPromotion"})
    EXPECT_NE(game->find_path(path), nullptr) << path;
}

// --- menu ---------------------------------------------------------------------------------

TEST_F(Flow, TheBackKeyLeadsThroughTheRateUsDialogToTheQuitDialog) {
  preset_int("Accepted", 1);
  launch();
  // The start takes about 3 s with consent given, 1 s to the splash and 2 s more to the menu, so 5
  // s leaves room.
  ASSERT_TRUE(run_until([&] { return in_scene("01 Meniu"); }, 5));
  cmd("key back");
  cmd("frames 21");  // the dialog grows in over 20 frames
  ASSERT_TRUE(active("/Canvas/RateUs"));
  cmd("key back");  // a dialog is open: the back key waits for its buttons
  cmd("frames 1");
  EXPECT_TRUE(active("/Canvas/RateUs"));

  cmd("click /Canvas/RateUs/Panel/Leave");
  EXPECT_FALSE(active("/Canvas/RateUs"));
  ASSERT_TRUE(active("/Canvas/Quit"));
  EXPECT_TRUE(game::AppController::isDialogue);
  cmd("click /Canvas/Quit/Panel/No");
  EXPECT_FALSE(active("/Canvas/Quit"));
  EXPECT_FALSE(game->quit_requested());

  // "Yes" is a picture; the press lands on the collider laid under it.
  obj("/Canvas/Quit").set_active(true);
  cmd("frames 1");
  const engine::Rect yes =
      obj("/Canvas").require<engine::Canvas>().screen_rect_of(obj("/Canvas/Quit/Panel/Yes"));
  // This goes in as a finger at a screen point, unlike the clicks above that name their button, so
  // it also checks that the collider lies where the picture is drawn.
  cmd("tap " + std::to_string(yes.x + yes.w / 2) + " " + std::to_string(yes.y + yes.h / 2));
  EXPECT_TRUE(game->quit_requested());
}

// --- selection ----------------------------------------------------------------------------

TEST_F(Flow, TheSelectionScreenGivesFiveHintsOnTheFirstVisitOnly) {
  preset_int("Accepted", 1);
  launch();
  ASSERT_TRUE(run_until([&] { return in_scene("01 Meniu"); }, 5));
  EXPECT_FALSE(prefs().has_key("hints"));

  auto menu_to_selection = [&] {
    cmd("tap-object /Play");
    ASSERT_TRUE(run_until([&] { return in_scene("Selection"); }, 2));
    cmd("frames 1");
  };
  menu_to_selection();
  EXPECT_EQ(prefs().get_int("hints", -1), 5);

  // 2 is neither the gift of 5 nor a missing key, so a second gift would show up as a changed
  // number.
  prefs().set_int("hints", 2);
  cmd("click /Canvas/Top/Back");
  ASSERT_TRUE(run_until([&] { return in_scene("01 Meniu"); }, 2));
  menu_to_selection();
  EXPECT_EQ(prefs().get_int("hints", -1), 2);
}

TEST_F(Flow, ALockedLevelIsBoughtForAHundredCoinsElseTheVideoOfferOpens) {
  struct Case {
    int coins;
    bool bought;
    int coins_after;
  };
  // 100 is exactly the price, 99 falls one short, and 250 shows that the price is subtracted and
  // the rest kept: 250 - 100 = 150.
  for (const Case& c : {Case{100, true, 0}, Case{99, false, 99}, Case{250, true, 150}}) {
    SCOPED_TRACE("coins " + std::to_string(c.coins));
    // A level bought in one case stays bought in the prefs, so each case needs a phone of its own.
    new_phone();
    preset_int("coins", c.coins);
    launch("Selection");
    cmd("frames 1");
    EXPECT_TRUE(active("/Canvas/Levels/2/Lock"));
    cmd("click /Canvas/Levels/2");
    cmd("frames 1");
    EXPECT_EQ(game->scene_name(), "Selection");  // locked: no level opens
    ASSERT_TRUE(active("/Canvas/Buy"));

    cmd("click /Canvas/Buy/Panel/BuyButton");
    cmd("frames 1");
    EXPECT_FALSE(active("/Canvas/Buy"));
    // The stored balance and the amount on the screen are checked apart, since the label could be
    // left stale after a purchase.
    EXPECT_EQ(prefs().get_int("coins", -1), c.coins_after);
    EXPECT_EQ(obj("/Canvas/Top/Coins/Amount").require<engine::UiText>().text,
              std::to_string(c.coins_after));
    EXPECT_EQ(prefs().get_int("2", 0), c.bought ? 1 : 0);
    EXPECT_EQ(active("/Canvas/Levels/2/Lock"), !c.bought);
    EXPECT_EQ(active("/Canvas/VideoOffer/Watch"), !c.bought);
    if (c.bought) {
      cmd("click /Canvas/Levels/2");
      ASSERT_TRUE(run_until([&] { return in_scene("gameplay"); }, 1));
      // levelNum counts from 0 while the buttons and the pref keys count from 1, so button 2 opens
      // level 1.
      EXPECT_EQ(game::AppController::levelNum, 1);
    }
  }
}

// --- what the renderer draws -----------------------------------------------------------------

struct Rgb {
  int r, g, b;
};

// A screenshot read back from its file. Check loaded() before anything else: the other methods use
// the texture without testing for null.
class Picture {
 public:
  explicit Picture(const fs::path& file) : tex_(engine::load_texture_file(file)) {}
  bool loaded() const { return tex_ && tex_->width > 0; }
  int width() const { return tex_->width; }
  int height() const { return tex_->height; }
  // Screen pixel (origin bottom-left, as the engine counts).
  Rgb at(int x, int y) const {
    // The texture's first row is the top of the screen, so y is flipped: in a picture 720 high, y
    // = 0 reads row 719. Pixels take four bytes, of which the fourth is left out. Coordinates are
    // not range-checked, so callers must stay inside the picture.
    const int row = tex_->height - 1 - y;
    const std::size_t i = (static_cast<std::size_t>(row) * tex_->width + x) * 4;
    return {tex_->rgba[i], tex_->rgba[i + 1], tex_->rgba[i + 2]};
  }
  Rgb at(engine::Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }

 private:
  std::shared_ptr<engine::Texture> tex_;
};

// Sum of the channel differences, from 0 for equal colours to 765 between black and white.
int distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Distinct colours (to 1/8 of each channel) on a 16 x 9 grid of sample points.
int colours_sampled(const Picture& p) {
  std::set<int> seen;
  for (int gx = 0; gx < 16; ++gx)
    for (int gy = 0; gy < 9; ++gy) {
      // Samples sit in the middle of their cells: at 1280x720 x runs 40, 120, ... 1240 and y runs
      // 40, 120, ... 680.
      const Rgb c = p.at((2 * gx + 1) * p.width() / 32, (2 * gy + 1) * p.height() / 18);
      // Packs three 3-bit steps into one number, 0 to 511: (200, 100, 50) becomes 6 * 64 + 3 * 8 +
      // 1 = 409. Slight shading within a step therefore adds no colour.
      seen.insert((c.r / 32) * 64 + (c.g / 32) * 8 + c.b / 32);
    }
  return static_cast<int>(seen.size());
}

// Share of the pixels of `r` (screen pixels) that differ clearly between two pictures.
double changed_share(const Picture& a, const Picture& b, engine::Rect r) {
  // The rectangle is clipped to picture `a`, so `b` must be at least as large. With x = -10 and w
  // = 50, columns 0 to 39 are counted. A rectangle wholly off the screen has no pixels and gives
  // 0.
  int changed = 0, total = 0;
  for (int x = std::max(0, static_cast<int>(r.x));
       x < std::min(a.width(), static_cast<int>(r.x + r.w)); ++x)
    for (int y = std::max(0, static_cast<int>(r.y));
         y < std::min(a.height(), static_cast<int>(r.y + r.h)); ++y) {
      ++total;
      if (distance(a.at(x, y), b.at(x, y)) > 60) ++changed;
    }
  return total ? static_cast<double>(changed) / total : 0;
}

// Climbs from the object itself to the nearest canvas, which knows how its parts map to the
// screen. An object with no canvas above it, such as one placed in the world, throws.
engine::Rect screen_rect(engine::SceneObject& o) {
  for (engine::SceneObject* p = &o; p; p = p->parent())
    if (auto* cv = p->get<engine::Canvas>()) return cv->screen_rect_of(o);
  throw std::runtime_error(o.path() + " is not on a canvas");
}

// These tests compare channels with wide margins, so shading does not upset them: (60, 160, 70) is
// green because 160 exceeds both 100 and 110. Grey also needs red above 120, which keeps black and
// dark shadows out.
bool is_green(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; }
bool is_yellow(Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; }
bool is_grey(Rgb c) { return std::abs(c.r - c.g) < 30 && std::abs(c.g - c.b) < 30 && c.r > 120; }

// Adds screenshots to Flow, so that a test can play to a point, take a picture and judge its
// pixels.
class Screens : public Flow {
 protected:
  // Screenshots go to this test's phone; with PR_SCREENSHOT_DIR set they are
  // also copied there (that is how docs/screenshots/ is made).
  Picture shot(const std::string& name, bool publish = true) {
    const fs::path file = phone->path() / name;
    cmd("screenshot " + file.string());
    // An empty variable counts as unset. Pass publish = false for pictures that serve only as a
    // comparison.
    if (const char* dir = std::getenv("PR_SCREENSHOT_DIR"); publish && dir && *dir) {
      // Errors while copying end up in ec and are not looked at, so an unwritable folder does not
      // fail the test; the picture returned is read from the phone's copy.
      std::error_code ec;
      fs::create_directories(dir, ec);
      fs::copy_file(file, fs::path(dir) / name, fs::copy_options::overwrite_existing, ec);
    }
    return Picture(file);
  }
};

TEST_F(Screens, MenuSelectionALevelAndTheWinDialogAreDrawn) {
  preset_int("Accepted", 1);
  launch();
  // Whether pictures can be taken is asked of the engine, so the skip has to come after launch().
  if (!game->can_capture_screen()) GTEST_SKIP() << "this build has no renderer";
  ASSERT_TRUE(run_until([&] { return in_scene("01 Meniu"); }, 5));
  run_for(1);

  const Picture menu = shot("menu.png");
  ASSERT_TRUE(menu.loaded());
  EXPECT_GE(colours_sampled(menu), 8);
  engine::Camera* cam = game->main_camera();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(is_green(
      menu.at(cam->world_to_screen(obj("/Play").position() + engine::Vec3{-0.8f, -0.4f, 0}).xy())))
      << "the play button";

  cmd("tap-object /Play");
  ASSERT_TRUE(run_until([&] { return in_scene("Selection"); }, 2));
  cmd("frames 2");
  const Picture selection = shot("selection.png");
  ASSERT_TRUE(selection.loaded());
  EXPECT_GE(colours_sampled(selection), 8);
  // Off the digit: the body of the open button of level 1, the lock of level 2.
  auto body = [&](const std::string& path) {
    // A fifth of the way across and three tenths up from the bottom edge: a button at (100, 200)
    // sized 80x80 is sampled at (116, 224).
    const engine::Rect r = screen_rect(obj(path));
    return engine::Vec2{r.x + r.w * 0.2f, r.y + r.h * 0.3f};
  };
  EXPECT_TRUE(is_yellow(selection.at(body("/Canvas/Levels/1")))) << "level 1 is open";
  EXPECT_TRUE(is_grey(selection.at(body("/Canvas/Levels/2")))) << "level 2 is locked";

  cmd("click /Canvas/Levels/1");
  ASSERT_TRUE(run_until([&] { return in_scene("gameplay"); }, 2));
  cmd("frames 1");
  // Taken one frame after the level appears, while the question is still being typed; it is the
  // "before" picture for the letters below.
  const Picture untyped = shot("level-untyped.png", false);
  auto* manager = game::GamePlayManager::Instance.get();
  ASSERT_NE(manager, nullptr);
  // Relies on the scene's layout: the levels are children in playing order, and the question text
  // is the first child of the level's first child. Moving either in the scene breaks this lookup.
  engine::SceneObject& level = manager->Levels->child(game::AppController::levelNum);
  engine::SceneObject& question = level.child(0).child(0);
  auto& typed = question.require<engine::UiText>();
  const std::string& full = question.require<game::TypeWriterEffect>().StringText;
  ASSERT_FALSE(full.empty());
  // The typewriter fills the label bit by bit, so the wait ends when the label is as long as the
  // full sentence.
  ASSERT_TRUE(run_until([&] { return typed.text.size() >= full.size(); }, 10)) << typed.text;
  cmd("frames 2");
  const Picture typed_shot = shot("level.png");
  ASSERT_TRUE(typed_shot.loaded());
  EXPECT_GE(colours_sampled(typed_shot), 8);
  // The question's letters: inked pixels where the same frame showed only the panel.
  EXPECT_GT(changed_share(untyped, typed_shot, screen_rect(question)), 0.02)
      << "question \"" << full << "\"";

  // The right answer of level 1 is a tap on the piece marked right.
  engine::SceneObject* right = nullptr;
  // A std::function because the search calls itself. It goes depth first and keeps the first right
  // piece it meets.
  std::function<void(engine::SceneObject&)> find_right = [&](engine::SceneObject& o) {
    if (auto* g = o.get<game::GameplayController>(); g && g->IsRight && !right) right = &o;
    for (auto* ch : o.children()) find_right(*ch);
  };
  find_right(level);
  ASSERT_NE(right, nullptr) << "level 1 is a tap level";
  // The path is quoted because object names may contain spaces, which would otherwise split the
  // command's argument.
  cmd("tap-object \"" + right->path() + "\"");
  ASSERT_TRUE(run_until([&] { return manager->WinnerDialouge->active_in_hierarchy(); }, 4));
  run_for(2.5);  // the dialog's entry and its coin count
  const Picture win = shot("win.png");
  ASSERT_TRUE(win.loaded());
  EXPECT_GE(colours_sampled(win), 8);
  // The phone started with no coins, so the whole balance is this one win.
  EXPECT_EQ(prefs().get_int("coins", 0), 15);
  // The dialog's panel (its largest part that fits on the screen) covers
  // most of what the level showed there.
  engine::Rect panel{0, 0, 0, 0};
  for (engine::SceneObject* part : manager->WinnerDialouge->children()) {
    const engine::Rect r = screen_rect(*part);
    // Parts wider or higher than the picture, such as an oversized backdrop, are passed over;
    // among the rest the largest area wins.
    if (r.w <= win.width() && r.h <= win.height() && r.w * r.h > panel.w * panel.h) panel = r;
  }
  // An area of 0 means that no part fitted, and the share below would then be 0 for want of
  // pixels.
  ASSERT_GT(panel.w * panel.h, 0);
  EXPECT_GT(changed_share(typed_shot, win, panel), 0.4);
}

}  // namespace
}  // namespace flowtest
