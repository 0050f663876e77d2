#include "level/drag_itmes.hpp"

#include <algorithm>

#include "input/drag_follow.hpp"
#include "input/utility.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kFindDelay = 0.2f;  // seconds: the partners exist by then

}  // namespace

void DragItmes::start() {
  initialPos = object().local_position();
  invoke_later("FindSecondObject", kFindDelay);
}

void DragItmes::FindSecondObject() {
  obj = engine::world().find(object().name + " Final");
  dotedObj = engine::world().find(object().name + " D");
}

void DragItmes::update() {
  if (canMove) {
    if (timer < 1) {
      object().set_local_position(engine::lerp(object().local_position(), initialPos, timer));
      timer += speed;
    } else {
      // Stays where the last step put it.
      canMove = false;
      timer = 0;
      detected = false;
    }
  }
  if (!Utility::isTouched() || AppController::isDialogue || canMove) return;
  if (follow_finger(object(), detected, offset) == DragStep::Lifted) {
    canMove = true;
    detected = false;
    try_place();
  }
}

void DragItmes::try_place() {
  // Without both partners (or the drop zone's collider) the item cannot be
  // placed and glides home, as a drop beside the place does.
  auto* own = get<engine::BoxCollider>();
  engine::SceneObject* place = obj.get();
  engine::SceneObject* outline = dotedObj.get();
  auto* zone = place ? place->get<engine::BoxCollider>() : nullptr;
  if (!own || !zone || !outline || !engine::BoxCollider::overlap(*own, *zone)) return;
  if (engine::SceneObject* hand = engine::world().find("Hand")) hand->set_local_scale({0, 0, 0});
  if (auto* r = place->get<engine::SpriteRenderer>()) r->set_enabled(true);
  if (auto* r = outline->get<engine::SpriteRenderer>()) r->set_enabled(false);
  engine::world().destroy(object());
}

void DragItmes::describe(engine::ClassBuilder<DragItmes>& c) {
  c.field("canMove", &DragItmes::canMove)
      .field("speed", &DragItmes::speed)
      .method("FindSecondObject", &DragItmes::FindSecondObject);
}

}  // namespace game
