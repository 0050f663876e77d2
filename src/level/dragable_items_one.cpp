/*
 * Moves a tool with the finger and applies it to the cavities its box overlaps, either fading them
 * or letting them fall. Each frame runs in a fixed order: wiping, the glide home, dropping, then
 * the finger. Wiping therefore uses the position left by the frame before, while dropping uses the
 * one after the glide step. Since the finger comes last, its position wins over the glide's in the
 * same frame.
 */
#include "level/dragable_items_one.hpp"

#include <algorithm>

#include "input/drag_follow.hpp"
#include "input/utility.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
// From alpha 1, a cavity without children reaches about 0 after 50 frames of overlap, one with
// children after 25.
constexpr float kWipeStep = 0.02f;  // alpha taken off per write

// The cavity's collider when it exists and overlaps (or touches) `own`.
const engine::BoxCollider* touching(const engine::Ref<engine::SceneObject>& cavity,
                                    const engine::BoxCollider& own) {
  engine::SceneObject* o = cavity.get();
  const auto* box = o ? o->get<engine::BoxCollider>() : nullptr;
  return box && engine::BoxCollider::overlap(*box, own) ? box : nullptr;
}
}  // namespace

void DragableItemsOne::start() { initialPos = object().local_position(); }

void DragableItemsOne::wipe(const engine::BoxCollider& own) {
  for (const auto& cavity : cavities) {
    if (!touching(cavity, own)) continue;
    auto* sprite = cavity->get<engine::SpriteRenderer>();
    if (!sprite) continue;
    sprite->color.a -= kWipeStep;
    if (cavity->child_count() > 0) {
      cavity->child(0).set_active(true);
      sprite->color.a -= kWipeStep;
    }
  }
}

void DragableItemsOne::drop(const engine::BoxCollider& own) {
  for (const auto& cavity : cavities) {
    if (!touching(cavity, own)) continue;
    if (auto* body = cavity->get<engine::RigidBody>()) body->gravityScale = 1;
  }
}

void DragableItemsOne::update() {
  const engine::BoxCollider* own = get<engine::BoxCollider>();
  if (own && !nonColoringItem) wipe(*own);
  if (canMove) {
    // With speed 0.25 the glide steps use 0, 0.25, 0.5 and 0.75 of the distance left, and the
    // fifth frame snaps home. speed must be above 0 for the glide to end.
    if (timer >= 1) {
      canMove = false;
      timer = 0;
      detected = false;
      object().set_local_position(initialPos);
    } else {
      object().set_local_position(engine::lerp(object().local_position(), initialPos, timer));
      timer += speed;
    }
  }
  if (own && nonColoringItem) drop(*own);

  // The glide does not block the finger here.
  if (!Utility::isTouched() || AppController::isDialogue) return;
  const DragStep step = follow_finger(object(), detected, offset);
  if (step == DragStep::Grabbed) showref->set_active(true);
  // detected is left set on a lift; the end of the glide clears it.
  if (step == DragStep::Lifted) {
    canMove = true;
    showref->set_active(false);
  }
}

void DragableItemsOne::describe(engine::ClassBuilder<DragableItemsOne>& c) {
  c.field("showref", &DragableItemsOne::showref)
      .field("speed", &DragableItemsOne::speed)
      .field("cavities", &DragableItemsOne::cavities)
      .field("nonColoringItem", &DragableItemsOne::nonColoringItem);
}

}  // namespace game
