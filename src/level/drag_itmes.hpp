#pragma once
// A draggable item that belongs on a marked place. Its partners are found by
// name 0.2 s after start: "<name> Final", the finished picture whose
// BoxCollider is the drop zone, and "<name> D", the dotted outline. Dropped
// so that its box overlaps (or touches) the drop zone, the item vanishes, the
// picture shows and the outline hides; dropped elsewhere it glides home by a
// fraction `timer` of the distance left per frame, `timer` growing by
// `speed` per frame.
#include "platform/api.hpp"

namespace game {

class DragItmes : public engine::Script {
 public:
  bool canMove = false;  // gliding back to initialPos
  float speed = 0;       // added to timer per frame

  void start() override;
  void update() override;
  void FindSecondObject();

  static void describe(engine::ClassBuilder<DragItmes>& c);

 private:
  void try_place();

  bool detected = false;  // held by the finger
  engine::Vec2 offset;    // item minus finger at the grab, world units
  engine::Vec3 initialPos;
  float timer = 0;
  engine::Ref<engine::SceneObject> obj;       // "<name> Final"
  engine::Ref<engine::SceneObject> dotedObj;  // "<name> D"
};

}  // namespace game
