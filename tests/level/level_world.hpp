#pragma once
// A fresh phone running the level fixture scene (tests/fixtures/level):
// seven levels under /Levels (0 Tap, 1 Number, 2 Word, 3 Drag, 4 Tools,
// 5 Drip, 6 Wide), the manager, the HUD, the dialogs and the star effects,
// on a 1024x512 screen where one world unit is 64 pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/headless/recording_audio.hpp"
#include "state/app_state.hpp"
#include "support/object_at.hpp"
#include "support/temp_dir.hpp"

namespace leveltest {

namespace fs = std::filesystem;

enum Level { kTap = 0, kNumber, kWord, kDrag, kTools, kDrip, kWide, kLevelCount };

using TempDir = testsupport::TempDir;

inline fs::path fixture_dir() { return fs::path(PR_TESTS_DIR) / "fixtures" / "level"; }

class LevelWorld : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1024, kHeight = 512;

  void SetUp() override { fresh(); }
  // A factory-fresh phone, class-wide state and log: each case of a table starts here.
  void fresh() {
    game.reset();
    phone_ = std::make_unique<TempDir>();
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }
  void TearDown() override { game.reset(); }

  // Boots the game on this test's phone with the level scene showing `level`;
  // nothing has run yet (the first step starts the scripts).
  engine::Engine& launch(int level = kTap) {
    game.reset();
    game::AppController::levelNum = level;
    app::Options o;
    o.assets = fixture_dir();
    o.device_root = phone_->path();
    o.scene = "gameplay";
    o.width = kWidth;
    o.height = kHeight;
    o.size_given = true;
    std::string error;
    game = app::boot(o, error);
    if (!game) throw std::runtime_error("boot failed: " + error);
    return *game;
  }
  // launch() and the first frame.
  engine::Engine& play(int level = kTap) {
    launch(level);
    game->step();
    return *game;
  }

  void step(int frames = 1) { game->run_frames(frames); }

  engine::SceneObject& obj(const std::string& path) { return testsupport::object_at(*game, path); }
  bool exists(const std::string& path) { return game->find_path(path) != nullptr; }
  bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
  template <class T>
  T& get(const std::string& path) {
    T* c = obj(path).get<T>();
    if (!c) throw std::runtime_error(path + " lacks the component asked for");
    return *c;
  }
  std::string text(const std::string& path) { return get<engine::UiText>(path).text; }
  void click(const std::string& path) { get<engine::UiButton>(path).click(); }
  engine::PrefStore& prefs() { return game->services().prefs(); }
  int coins() { return prefs().get_int("coins"); }

  // Screen pixel of a world point, through the current main camera.
  engine::Vec2 px(engine::Vec2 world) {
    return game->main_camera()->world_to_screen(engine::Vec3(world)).xy();
  }
  // Finger `f` is in `phase` at a world point in the next frame, which runs.
  void touch(engine::TouchPhase phase, engine::Vec2 world, int f = 0) {
    game->input().set_finger(f, phase, px(world));
    game->step();
  }
  void touch_px(engine::TouchPhase phase, engine::Vec2 screen, int f = 0) {
    game->input().set_finger(f, phase, screen);
    game->step();
  }

  const std::vector<engine::RecordingAudio::Event>& audio() {
    return static_cast<engine::RecordingAudio&>(game->audio()).events();
  }
  // Sounds started from `source` (plays and one-shots) with `clip`.
  int sounds(std::string_view source, std::string_view clip) {
    int n = 0;
    for (const auto& ev : audio())
      if (ev.source == source && ev.clip == clip && ev.kind != "stop") ++n;
    return n;
  }
  // Log lines that contain `part`.
  static int logged(std::string_view part) {
    int n = 0;
    for (const auto& l : engine::log().lines())
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  static bool has_line(std::string_view line) {
    for (const auto& l : engine::log().lines())
      if (l == line) return true;
    return false;
  }
  // Roots of the scene whose name starts with `name` (template copies are "<root>(Clone)").
  int copies_of(std::string_view name) {
    int n = 0;
    for (auto* r : game->roots())
      if (r->name.starts_with(name) && !r->destroyed()) ++n;
    return n;
  }

  std::unique_ptr<TempDir> phone_;
  std::unique_ptr<engine::Engine> game;
};

}  // namespace leveltest
