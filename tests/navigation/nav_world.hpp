#pragma once
// A fresh phone running the navigation fixture game (tests/fixtures/navigation).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/object_at.hpp"
#include "support/service_modes.hpp"
#include "support/temp_dir.hpp"

namespace navtest {

namespace fs = std::filesystem;

inline fs::path fixture_dir(const char* folder) {
  return fs::path(PR_TESTS_DIR) / "fixtures" / folder;
}

using TempDir = testsupport::TempDir;

// Base of the tests: one phone (device folder) per test, class-wide state
// and the log cleared, the game booted on demand and relaunched at will.
class World : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
  }
  void TearDown() override { game.reset(); }

  // Starts (or restarts) the game at `scene` on this test's phone.
  engine::Engine& launch(const std::string& scene, int width = 1280, int height = 720) {
    game.reset();
    engine::Registry::instance().reset_statics();  // a new process starts from the initial values
    app::Options o;
    o.assets = fixture_dir(folder());
    o.device_root = phone();
    o.scene = scene;
    o.width = width;
    o.height = height;
    o.size_given = true;
    if (settings) o.settings = *settings;
    std::string error;
    game = app::boot(o, error);
    if (!game) throw std::runtime_error("boot failed: " + error);
    if (!child_guards) game->services().configure(testsupport::without_child_guards());
    return *game;
  }

  // Writes preferences on the phone before the game runs.
  void preset_int(const std::string& key, int value) {
    engine::PrefStore store(phone() / "prefs.db");
    store.set_int(key, value);
  }

  engine::SceneObject& obj(const std::string& path) { return testsupport::object_at(*game, path); }
  bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
  void click(const std::string& path) { obj(path).require<engine::UiButton>().click(); }
  engine::PrefStore& prefs() { return game->services().prefs(); }
  // Frames of the fixed 1/60 s step that cover `seconds`.
  static int frames_for(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

  virtual const char* folder() const { return "navigation"; }

  // This test's phone; new_phone() swaps in a factory-fresh one.
  const fs::path& phone() const { return phone_dir_->path(); }
  void new_phone() {
    game.reset();
    phone_dir_ = std::make_unique<TempDir>();
  }

  std::unique_ptr<TempDir> phone_dir_ = std::make_unique<TempDir>();
  std::optional<fs::path> settings;
  // The grown-ups' gate and the ad cap as deployed (the settings file's, else
  // the children's defaults); false: the scripts' behaviour without them.
  bool child_guards = false;
  std::unique_ptr<engine::Engine> game;
};

}  // namespace navtest
