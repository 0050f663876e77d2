/*
 * Runs one frame of a single-finger drag, with the held state and offset kept by the caller
 * between calls.
 */
#include "input/drag_follow.hpp"

#include "input/utility.hpp"

namespace game {

DragStep follow_finger(engine::SceneObject& o, bool& grabbed, engine::Vec2& offset) {
  const bool pressed = Utility::isClicked_2D(&o);
  DragStep step = DragStep::Following;
  if (pressed && !grabbed) {
    const engine::Vec3 p = o.position();
    // Object at x 5 and finger at x 3 give offset 2, so a finger at 4 puts the object at 6.
    offset = {p.x - Utility::getPositionVector2().x, p.y - Utility::getPositionVector2().y};
    grabbed = true;
    step = DragStep::Grabbed;
  } else if (!pressed && !grabbed) {
    return DragStep::Idle;
  }
  const engine::Vec3 p = o.position();
  o.set_position({Utility::getPositionVector2().x + offset.x,
                  Utility::getPositionVector2().y + offset.y, p.z});
  // Tested after the move, so a lifted object already stands at the finger's last position.
  if (Utility::getTouched_Phase2D(0) == engine::TouchPhase::Ended) return DragStep::Lifted;
  return step;
}

}  // namespace game
