// On a 844x390 landscape phone a finger that lands 20 CSS px above the
// centre of a target still hits it (a 48 px target needs 24): the consent
// box, a tile of the level map, the smallest right answer (level 1's
// elephant, drawn small on purpose) and the win dialog's Next. Through the
// headless driver, as a player's finger.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/menu_driver.hpp"
#include "platform/api.hpp"
#include "state/app_state.hpp"
#include "support/object_at.hpp"

namespace {

constexpr int kPhoneWidth = 844, kPhoneHeight = 390;
constexpr float kAboveCentre = 20;  // CSS px: a finger that lands a little high

class FingerOnAPhone : public menutest::MenuDriver {
 protected:
  void open(const char* name) {
    scene = name;
    launch(kPhoneWidth, kPhoneHeight);
    ask("frames 5");
  }
  // The screen centre of what a press on `path` hits: its collider box, or
  // its button's rectangle.
  engine::Vec2 centre_of(const std::string& path) {
    engine::SceneObject* o = &testsupport::object_at(*game, path);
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
    ask("tap " + std::to_string(c.x) + " " + std::to_string(c.y + kAboveCentre));
    ask("frames 2");
  }
};

TEST_F(FingerOnAPhone, TheConsentBox) {
  open("Consent");
  ask("advance 1.5");  // the panel shows after the welcome
  ASSERT_EQ(ask("active /Canvas/Consent/Panel/Agree"), "true");
  tap_above("/Canvas/Consent/Panel/Agree");
  EXPECT_EQ(ask("active /Canvas/Consent/Panel/Agree/Check"), "true");
}

TEST_F(FingerOnAPhone, ATileOfTheLevelMap) {
  open("Selection");
  tap_above("/Canvas/Levels/1");
  ask("advance 1");
  EXPECT_EQ(ask("scene"), "gameplay");
}

TEST_F(FingerOnAPhone, TheSmallestRightAnswerAndTheWinDialogsNext) {
  open("gameplay");
  tap_above("/Levels/Level01/Elephant");
  EXPECT_EQ(ask("pref coins"), "int 15");
  ask("advance 2.2");
  ASSERT_EQ(ask("active /WinCanvas/Win/Buttons/Next"), "true");
  tap_above("/WinCanvas/Win/Buttons/Next");
  EXPECT_EQ(ask("pref 2"), "int 1");
}

}  // namespace
