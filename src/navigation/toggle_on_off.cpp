/*
 * Answers the check box's click by inverting two flags, each from its own current value.
 */
#include "navigation/toggle_on_off.hpp"

namespace game {

// The two agree only if the scene starts them matched, both on or both off.
void toggleOnOff::ToggleClicked() {
  myToggle->set_active(!myToggle->active_self());
  accepted->interactable = !accepted->interactable;
}

void toggleOnOff::describe(engine::ClassBuilder<toggleOnOff>& c) {
  c.field("myToggle", &toggleOnOff::myToggle)
      .field("accepted", &toggleOnOff::accepted)
      .method("ToggleClicked", &toggleOnOff::ToggleClicked);
}

}  // namespace game
