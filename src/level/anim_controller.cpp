/*
 * Swaps the sprite of a required image, then shows a child that may be absent.
 */
#include "level/anim_controller.hpp"

#include "level/level_support.hpp"

namespace game {

namespace {
constexpr int kExtraChild = 4;  // the fifth child, shown with the flipped picture
}

void AnimController::FlipImage() {
  level::need<engine::UiImage>(object(), "Image").sprite = Flipped;
  // Indices start at 0, so at least five children are needed. With four, the log reports 4
  // children and no child 4, and the swapped sprite stays.
  if (engine::SceneObject* extra = level::child_or_null(object(), kExtraChild))
    extra->set_active(true);
  else
    engine::log().write("AnimController on " + object().path() + ": has " +
                        std::to_string(object().child_count()) + " children, no child " +
                        std::to_string(kExtraChild) + " to show, skipped");
}

void AnimController::describe(engine::ClassBuilder<AnimController>& c) {
  c.field("Flipped", &AnimController::Flipped).method("FlipImage", &AnimController::FlipImage);
}

}  // namespace game
