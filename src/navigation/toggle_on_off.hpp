#pragma once
// The consent panel's check box: the check mark and whether the accept
// button can be pressed flip together.
#include "platform/api.hpp"

namespace game {

class toggleOnOff : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> myToggle;
  engine::Ref<engine::UiButton> accepted;

  void ToggleClicked();
  static void describe(engine::ClassBuilder<toggleOnOff>& c);
};

}  // namespace game
