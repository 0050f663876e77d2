#pragma once
// The shipped game started at its menu on a fresh phone, driven by the
// headless driver's lines as a test or a demo drives it. The shipped
// deployment settings hold: the grown-ups' gate is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "support/temp_dir.hpp"

namespace menutest {

class MenuDriver : public ::testing::Test {
 protected:
  void TearDown() override {
    driver.reset();
    game.reset();
  }
  // Starts (or restarts: the phone is kept) the game at `scene`, the menu
  // unless a test chose another.
  void launch(int width = 1280, int height = 720) {
    driver.reset();
    game.reset();
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    app::Options o;
    o.device_root = phone.path();
    o.width = width;
    o.height = height;
    o.size_given = true;
    o.scene = scene;
    if (settings) o.settings = *settings;
    std::string error;
    game = app::boot(o, error);
    ASSERT_TRUE(game) << error;
    driver = std::make_unique<engine::Driver>(*game, replies);
    ask("frames 5");
  }
  // One driver line; its answer (empty for a command that prints nothing).
  std::string ask(const std::string& line) {
    replies.str("");
    driver->execute(line);
    std::string r = replies.str();
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  }

  testsupport::TempDir phone;
  std::string scene = "01 Meniu";
  std::optional<std::filesystem::path> settings;  // instead of the shipped deployment.json
  std::unique_ptr<engine::Engine> game;
  std::ostringstream replies;
  std::unique_ptr<engine::Driver> driver;
};

}  // namespace menutest
