/*
 * Answers other scripts' questions about the finger: whether it is down, whether it has just gone
 * down on a given collider, and where it is. Apart from the phase lookup by index, the touch
 * queries first require exactly one touch. The last press result, phase and world position are
 * kept in static fields, so all callers share them and a later query overwrites an earlier result.
 */
#include "input/utility.hpp"

#include "state/app_state.hpp"

namespace game {

using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;

namespace {
bool single_touch() { return engine::input().touch_count() == 1; }

// Without a main camera the screen coordinates come back unchanged.
Vec2 to_world(Vec2 screen) {
  engine::Camera* cam = engine::world().main_camera();
  return cam ? cam->screen_to_world(Vec3(screen)).xy() : screen;
}
}  // namespace

bool Utility::isTouched() { return single_touch(); }

bool Utility::isTouchedDown() {
  return single_touch() && engine::input().touch(0).phase == TouchPhase::Began;
}

TouchPhase Utility::getTouched_Phase2D(int touchedIndex) {
  touchPhase = engine::input().touch(touchedIndex).phase;
  return touchPhase;
}

bool Utility::isClicked_2D(engine::Ref<engine::SceneObject> C) {
  status = false;
  engine::BoxCollider* own = C->get<engine::BoxCollider>();
  if (single_touch() && engine::input().touch(0).phase == TouchPhase::Began) {
    engine::BoxCollider* hit =
        engine::world().collider_at(to_world(engine::input().pointer_position()));
    // The null test matters when C has no box collider: a press on empty ground would otherwise
    // compare null with null and count as a hit.
    status = hit != nullptr && hit == own;
  }
  return status;
}

Vec2 Utility::getPositionVector2() {
  if (single_touch()) vector2D_getPositonVector2 = to_world(engine::input().touch(0).position);
  return vector2D_getPositonVector2;
}

// Gives screen coordinates, unlike getPositionVector2. With `isDown` true it answers in every
// frame of a single touch, otherwise only in the frame the touch begins. A finger held at (300,
// 200) after that frame gives (300, 200, 0) for true and zeros for false.
Vec3 Utility::getPositionVector3(bool isDown) {
  if (!single_touch()) return {};
  const engine::Touch t = engine::input().touch(0);
  if (!isDown && t.phase != TouchPhase::Began) return {};
  return {t.position.x, t.position.y, 0};
}

void Utility::SoundPollInitCall() {
  // Class-wide fields here are constant-initialised before main(), so there
  // is nothing left to create; reading one keeps the call's meaning visible.
  (void)AppController::isSound;
}

void Utility::describe(engine::ClassBuilder<Utility>& c) {
  c.static_field("status", &status)
      .static_field("touchPhase", &touchPhase)
      .static_field("vector2D_getPositonVector2", &vector2D_getPositonVector2)
      .static_method("isTouched", &Utility::isTouched)
      .static_method("isTouchedDown", &Utility::isTouchedDown)
      .static_method("getTouched_Phase2D", &Utility::getTouched_Phase2D)
      .static_method("isClicked_2D", &Utility::isClicked_2D)
      .static_method("getPositionVector2", &Utility::getPositionVector2)
      .static_method("getPositionVector3", &Utility::getPositionVector3)
      .static_method("SoundPollInitCall", &Utility::SoundPollInitCall);
}

}  // namespace game
