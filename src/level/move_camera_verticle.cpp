/*
 * Turns the offset of a held finger from its press point into one sideways step per frame. update
 * sets mouseOrigin only on the press, so the offset acts as a speed and not as a drag distance. A
 * second finger or a lift ends the pan, and a new press has to start it again.
 */
#include "level/move_camera_verticle.hpp"

#include <cmath>
#include <numbers>

#include "input/utility.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
// The object's rotation about z in world space, radians.
float world_rotation(const engine::SceneObject& o) {
  float deg = 0;
  // Local rotations add up along the parents: 30 on the parent and 15 here give 45 degrees.
  for (const engine::SceneObject* p = &o; p; p = p->parent()) deg += p->transform().local_rotation;
  return deg * std::numbers::pi_v<float> / 180.0f;
}
}  // namespace

void MoveCameraVerticle::update() {
  if (Utility::isTouchedDown() && !AppController::isDialogue) {
    mouseOrigin = Utility::getPositionVector3(false);
    isPanning = true;
  }
  if (engine::input().touch_count() != 1) {
    isPanning = false;
    return;
  }
  if (!isPanning) return;
  const engine::Vec3 d = Utility::getPositionVector3(true) - mouseOrigin;
  const float g =
      engine::Ref<engine::Camera>(engine::world().main_camera())->screen_to_viewport(d).x;
  const engine::Vec3 pos = object().position();
  const float x = pos.x;
  if (x < left || x > right) return;  // outside its range the object is not moved at all
  float m = -(g * panSpeed);
  // Cuts the step to the room left: at x 9.5 with right 10, a step of 0.8 becomes 0.5.
  if (x + m > right) m = right - x;
  if (x + m < left) m = left - x;
  // Along the object's own x axis.
  const float a = world_rotation(object());
  object().set_position({pos.x + m * std::cos(a), pos.y + m * std::sin(a), pos.z});
}

void MoveCameraVerticle::describe(engine::ClassBuilder<MoveCameraVerticle>& c) {
  c.field("panSpeed", &MoveCameraVerticle::panSpeed)
      .field("left", &MoveCameraVerticle::left)
      .field("right", &MoveCameraVerticle::right)
      .field("mouseOrigin", &MoveCameraVerticle::mouseOrigin)
      .field("isPanning", &MoveCameraVerticle::isPanning)
      .method("changeAxis", &MoveCameraVerticle::changeAxis);
}

}  // namespace game
