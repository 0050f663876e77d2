/*
 * Gives each test a throwaway game on disk: SetUp makes the folders, write_scenes() fills the
 * assets, and start() builds an engine on them and loads one scene. The order matters, because
 * start() reads the build list that write_scenes() wrote, and tap() needs a running engine whose
 * scene has a main camera.
 */
#pragma once
// A small world for the device-service scripts: a temporary assets folder
// with a build list written by the test, and a fresh device sandbox.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#ifdef PR_HAVE_DESKTOP
#include "platform/desktop/software_frame.hpp"
#include "support/object_at.hpp"
#endif

namespace devtest {

namespace fs = std::filesystem;

class DeviceWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_game();
    // Script statics and the log belong to the process, so without these resets a test would see
    // what an earlier one left.
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    // The process id and the test's name keep test programs that run side by side in separate
    // folders.
    root_ = fs::temp_directory_path() /
            ("pr-device-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets" / "scenes");
  }
  void TearDown() override {
    // The engine goes first because its assets and device folders lie under root_.
    engine_.reset();
    fs::remove_all(root_);
  }

  // Scenes in build order: name -> JSON text of its "objects" list.
  void write_scenes(const std::vector<std::pair<std::string, std::string>>& scenes) {
    // Two scenes give {"scenes": ["scenes/s0.json", "scenes/s1.json"]}; a scene's position here is
    // the index start() takes. Names are pasted in unescaped, so they must not contain quotes.
    std::string list = "{\"scenes\": [";
    for (size_t i = 0; i < scenes.size(); ++i) {
      const std::string file = "scenes/s" + std::to_string(i) + ".json";
      std::ofstream(root_ / "assets" / file)
          << "{\"name\": \"" << scenes[i].first << "\", \"objects\": " << scenes[i].second << "}";
      list += (i ? ", \"" : "\"") + file + "\"";
    }
    std::ofstream(root_ / "assets" / "build.json") << list << "]}";
  }

  engine::Engine& start(int scene = 0) {
    engine::EngineConfig cfg;
    cfg.assets_root = root_ / "assets";
    cfg.device_root = root_ / "device";
    engine_ = app::make_engine(cfg);
#ifdef PR_HAVE_DESKTOP
    engine::install_screen_capture(*engine_);
#endif
    auto list = engine::load_build_list(root_ / "assets" / "build.json", engine_->assets());
    engine_->set_build_list(list);
    // The scene is loaded but no frame is stepped, so a test can still set prefs before the first
    // step().
    engine_->load_scene_now(list->scene(static_cast<size_t>(scene)));
    return *engine_;
  }

  // A press on the object's collider: finger 0 down for one frame, up the next.
  void tap(const std::string& path) {
    engine::Engine& e = *engine_;
    const engine::Rect b = testsupport::object_at(e, path).require<engine::BoxCollider>().bounds();
    const engine::Vec2 p = e.main_camera()->world_to_screen({b.x + b.w / 2, b.y + b.h / 2, 0}).xy();
    e.input().set_finger(0, engine::TouchPhase::Began, p);
    e.step();
    e.input().set_finger(0, engine::TouchPhase::Ended, p);
    e.step();
  }

  engine::Engine& world() { return *engine_; }
  fs::path root_;
  std::unique_ptr<engine::Engine> engine_;
};

inline const char* kCamera =
    R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
  "components": [{"type": "Camera", "orthographicSize": 5}]})";

}  // namespace devtest
