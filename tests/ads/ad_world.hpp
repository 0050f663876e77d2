#pragma once
// The ads fixture game (tests/fixtures/ads) on a fresh phone whose emulated
// ad network fills in half a second and plays two-second videos.
#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

#include "ads/ad_manager.hpp"
#include "navigation/nav_world.hpp"

namespace adtest {

class AdWorld : public navtest::World {
 protected:
  const char* folder() const override { return "ads"; }
  void SetUp() override {
    World::SetUp();
    reset_phone();
  }
  // A new phone with this fixture's default ad network.
  void reset_phone() {
    new_phone();
    device(
        R"({"ads": {"load_delay": 0.5, "video_seconds": 2, "failure_message": "No fill today"}})");
  }
  void device(const std::string& json) { std::ofstream(phone() / "device.json") << json; }

  engine::AdNetwork& net() { return game->services().ads(); }
  game::AdManager& manager() { return *game::AdManager::Instance; }
  void run_seconds(double s) { game->run_frames(frames_for(s) + 1); }

  // From the splash scene to the main menu: the ad manager has started,
  // its first loads have finished and it has moved the game on.
  void start_in_menu() {
    launch("P-Splash");
    run_seconds(2.1);
    if (game->scene_name() != "01 Meniu") throw std::runtime_error("the splash did not move on");
  }

  // Requests recorded by the network from index `from` on, as "kind unit".
  std::vector<std::string> requests_since(size_t from) {
    std::vector<std::string> out;
    const auto& r = net().requests();
    for (size_t i = from; i < r.size(); ++i)
      out.push_back(std::string(engine::to_string(r[i].kind)) + " " + r[i].unit_id);
    return out;
  }

  // The game's own log lines since `mark` (the network's "ads: …" lines left out).
  std::vector<std::string> game_lines_since(size_t mark) {
    std::vector<std::string> out;
    const auto& lines = engine::log().lines();
    for (size_t i = mark; i < lines.size(); ++i)
      if (lines[i].rfind("ads: ", 0) != 0) out.push_back(lines[i]);
    return out;
  }
  size_t log_mark() { return engine::log().lines().size(); }

  bool full_screen_ad() { return net().overlay().full != engine::AdOverlay::Full::None; }
};

}  // namespace adtest
