#include "level/drag_itmes.hpp"

#include <algorithm>

#include "input/utility.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kFindDelay = 0.2f;  // seconds: the partners exist by then

// The point the fraction t (clamped to 0..1) of the way from a to b.
engine::Vec3 lerp(engine::Vec3 a, engine::Vec3 b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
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
      object().set_local_position(lerp(object().local_position(), initialPos, timer));
      timer += speed;
    } else {
      // Stays where the last step put it.
      canMove = false;
      timer = 0;
      detected = false;
    }
  }
  if (!Utility::isTouched() || AppController::isDialogue || canMove) return;
  const bool pressed = Utility::isClicked_2D(&object());
  if (pressed && !detected) {
    const engine::Vec3 p = object().position();
    offset = {p.x - Utility::getPositionVector2().x, p.y - Utility::getPositionVector2().y};
    detected = true;
  } else if (!pressed && !detected) {
    return;
  }
  const engine::Vec3 p = object().position();
  object().set_position({Utility::getPositionVector2().x + offset.x,
                         Utility::getPositionVector2().y + offset.y, p.z});
  if (Utility::getTouched_Phase2D(0) == engine::TouchPhase::Ended && detected) {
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
