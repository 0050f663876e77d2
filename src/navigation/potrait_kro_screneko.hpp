#pragma once
// The consent scene's start: records the first start, shows the consent
// panel or moves on to the splash scene, and fixes the screen settings.
#include "platform/api.hpp"

namespace game {

class PotraitKroScreneko : public engine::Script {
 public:
  bool isConsent = false;
  engine::Ref<engine::SceneObject> consentObj;
  engine::Ref<engine::SceneObject> consentNext;

  void on_enable() override;
  void test();  // timed call: on to the splash scene
  static void describe(engine::ClassBuilder<PotraitKroScreneko>& c);
};

}  // namespace game
