// On a 844x390 landscape phone a finger that lands 20 CSS px above the
// centre of a target still hits it (a 48 px target needs 24): the consent
// box, a tile of the level map, the smallest right answer (level 1's
// elephant, drawn small on purpose) and the win dialog's Next. Through the
// headless driver, as a player's finger.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/headless/driver.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kPhoneWidth = 844, kPhoneHeight = 390;
constexpr float kAboveCentre = 20;  // CSS px: a finger that lands a little high

class FingerOnAPhone : public ::testing::Test {
 protected:
  void open(const char* scene) {
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    driver.reset();
    game.reset();
    app::Options o;
    o.device_root = phone.path();
    o.scene = scene;
    o.width = kPhoneWidth;
    o.height = kPhoneHeight;
    o.size_given = true;
    std::string error;
    game = app::boot(o, error);
    ASSERT_TRUE(game) << error;
    driver = std::make_unique<engine::Driver>(*game, replies);
    cmd("frames 10");
  }
  std::string cmd(const std::string& line) {
    replies.str("");
    driver->execute(line);
    std::string out = replies.str();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The screen centre of what a press on `path` hits: its collider box, or
  // its button's rectangle.
  engine::Vec2 centre_of(const std::string& path) {
    engine::SceneObject* o = game->find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    if (auto* box = o->get<engine::BoxCollider>()) {
      const engine::Rect r = box->bounds();
      return game->main_camera()->world_to_screen({r.x + r.w / 2, r.y + r.h / 2, 0}).xy();
    }
    for (engine::SceneObject* p = o; p; p = p->parent())
      if (auto* cv = p->get<engine::Canvas>()) {
        const engine::Rect r = cv->screen_rect_of(*o);
        return {r.x + r.w / 2, r.y + r.h / 2};
      }
    throw std::runtime_error(path + " is no target");
  }
  // A tap 20 px above the centre of `path` (screen y grows upwards).
  void tap_above(const std::string& path) {
    const engine::Vec2 c = centre_of(path);
    cmd("tap " + std::to_string(c.x) + " " + std::to_string(c.y + kAboveCentre));
    cmd("frames 2");
  }

  testsupport::TempDir phone;
  std::ostringstream replies;
  std::unique_ptr<engine::Engine> game;
  std::unique_ptr<engine::Driver> driver;
};

TEST_F(FingerOnAPhone, TheConsentBox) {
  open("Consent");
  cmd("advance 1.5");  // the panel shows after the welcome
  ASSERT_EQ(cmd("active /Canvas/Consent/Panel/Agree"), "true");
  tap_above("/Canvas/Consent/Panel/Agree");
  EXPECT_EQ(cmd("active /Canvas/Consent/Panel/Agree/Check"), "true");
}

TEST_F(FingerOnAPhone, ATileOfTheLevelMap) {
  open("Selection");
  tap_above("/Canvas/Levels/1");
  cmd("advance 1");
  EXPECT_EQ(cmd("scene"), "gameplay");
}

TEST_F(FingerOnAPhone, TheSmallestRightAnswerAndTheWinDialogsNext) {
  open("gameplay");
  tap_above("/Levels/Level01/Elephant");
  EXPECT_EQ(cmd("pref coins"), "int 15");
  cmd("advance 2.2");
  ASSERT_EQ(cmd("active /WinCanvas/Win/Buttons/Next"), "true");
  tap_above("/WinCanvas/Win/Buttons/Next");
  EXPECT_EQ(cmd("pref 2"), "int 1");
}

}  // namespace
