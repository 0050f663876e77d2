#pragma once
// A small world for the device-service tests: a fresh device folder (with an
// optional device.json written before the engine starts), an empty assets
// folder and an engine stepping at 60 frames per second.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/boot.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/services/services.hpp"
#include "support/service_modes.hpp"

namespace servicestest {

namespace fs = std::filesystem;

inline fs::path make_temp_dir(const char* tag) {
  std::string tmpl = (fs::temp_directory_path() / (std::string("pr-") + tag + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class World {
 public:
  // `device_json`: the file's text, or nothing for no file.
  // `child_guards`: the grown-ups' gate and the ad cap at their children's
  // defaults; otherwise off, as the scripts were written.
  explicit World(std::optional<std::string> device_json = std::nullopt, bool child_guards = false)
      : base_(make_temp_dir("services")), child_guards_(child_guards) {
    fs::create_directories(assets());
    if (device_json) write_file(device_root() / "device.json", *device_json);
    start();
  }
  ~World() {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new engine on the same device folder (the phone restarted).
  void restart() {
    engine_.reset();
    start();
  }
  void stop() { engine_.reset(); }

  engine::Engine& engine() { return *engine_; }
  engine::Services& services() { return engine_->services(); }
  fs::path device_root() const { return base_ / "device"; }
  fs::path assets() const { return base_ / "assets"; }
  fs::path base() const { return base_; }

  void frames(int n) { engine_->run_frames(n); }
  // Steps until `s` more seconds of unscaled time have passed.
  void advance(double s) {
    const double until = engine_->time().unscaledTime + s - 1e-9;
    while (engine_->time().unscaledTime < until) engine_->step();
  }
  double now() const { return engine_->time().unscaledTime; }
  std::uint64_t frame() const { return engine_->time().frameCount; }

 private:
  void start() {
    engine::EngineConfig cfg;
    cfg.assets_root = assets();
    cfg.device_root = device_root();
    engine_ = app::make_engine(cfg);
    if (!child_guards_) engine_->services().configure(testsupport::without_child_guards());
  }
  fs::path base_;
  bool child_guards_ = false;
  std::unique_ptr<engine::Engine> engine_;
};

inline int count_log_lines_containing(const std::string& needle) {
  int n = 0;
  for (const auto& l : engine::log().lines())
    if (l.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace servicestest
