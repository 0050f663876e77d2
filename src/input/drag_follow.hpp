#pragma once
// Dragging an object with the single finger (utility.hpp's rules): the object
// is grabbed when the finger goes down on its collider, keeps the offset
// between the finger and its position, and follows the finger until lifted.
#include "platform/api.hpp"

namespace game {

enum class DragStep {
  Idle,       // not grabbed; nothing moved
  Grabbed,    // grabbed in this frame (and moved to the finger)
  Following,  // held and moved to the finger
  Lifted,     // held, moved to the finger, and the finger went up in this frame
};

// One frame of the drag. `grabbed` and `offset` are the caller's state: set
// on the grab; the caller clears `grabbed` when it is done with the object.
DragStep follow_finger(engine::SceneObject& o, bool& grabbed, engine::Vec2& offset);

}  // namespace game
