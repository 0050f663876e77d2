/*
 * Prepares the app when enabled: it records the first start, chooses between the consent panel and
 * moving on, then sets sleep, frame rate and camera aspect.
 */
#include "navigation/potrait_kro_screneko.hpp"

#include "navigation/aspect_ratio.hpp"
#include "state/pref_keys.hpp"

namespace game {

void PotraitKroScreneko::on_enable() {
  if (!keys::first_start.stored()) {
    keys::first_start.set(1);
    engine::prefs().save();  // the first start must be on disk even if the app dies now
  }
  if (isConsent) {
    if (keys::consent_accepted.get() != 0) {
      consentObj->set_active(false);
      consentNext->set_active(true);
      // The string matches the method name registered in describe; change both together.
      invoke_later("test", 1.0f);
    } else {
      consentObj->set_active(true);
    }
  }
  engine::Screen& screen = engine::world().screen();
  screen.sleepTimeout = -1;  // never
  screen.targetFrameRate = 60;
  engine::Camera* cam = engine::world().main_camera();
  // Sleep and frame rate are already set; only the aspect needs a camera.
  if (!cam) {
    engine::log().write("PotraitKroScreneko on " + object().path() + ": no main camera to set");
    return;
  }
  const engine::Vec2 ratio = AspectRatio::GetAspectRatio(screen.width, screen.height);
  // A 1080x1920 screen gives (9, 16), so the aspect becomes 0.5625.
  cam->aspect = ratio.x / ratio.y;
}

void PotraitKroScreneko::test() { engine::world().load_scene("P-Splash"); }

void PotraitKroScreneko::describe(engine::ClassBuilder<PotraitKroScreneko>& c) {
  c.field("isConsent", &PotraitKroScreneko::isConsent)
      .field("consentObj", &PotraitKroScreneko::consentObj)
      .field("consentNext", &PotraitKroScreneko::consentNext)
      .method("test", &PotraitKroScreneko::test);
}

}  // namespace game
