#pragma once
// A dragged tool that works on its cavities by passing over them. Wiping
// (nonColoringItem false): every frame of box overlap takes 0.02 off a
// cavity's sprite alpha, 0.04 when the cavity has children (its first child
// is shown); the alpha is not clamped. Dropping (nonColoringItem true): an
// overlapped cavity's RigidBody gets gravity scale 1. Both work every frame,
// held or not. On release the tool glides home per frame and then snaps to
// its rest position; while it glides a lone finger anywhere still drags it
// with the offset of the last grab.
#include <vector>

#include "platform/api.hpp"

namespace game {

class DragableItemsOne : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> showref;  // shown while held
  float speed = 0;                           // added to timer per frame
  std::vector<engine::Ref<engine::SceneObject>> cavities;
  bool nonColoringItem = false;  // false: wiping, true: dropping

  void start() override;
  void update() override;

  static void describe(engine::ClassBuilder<DragableItemsOne>& c);

 private:
  void wipe(const engine::BoxCollider& own);
  void drop(const engine::BoxCollider& own);

  bool detected = false;  // held, and still set while gliding back
  engine::Vec2 offset;
  engine::Vec3 initialPos;
  bool canMove = false;
  float timer = 0;
};

}  // namespace game
