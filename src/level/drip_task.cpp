/*
 * Lets the finger drag a drip to its target and sends it home when touch 0 lifts. The glide, the
 * grab, the drag and the release run in that order each frame, linked by test and detected. A drip
 * grabbed during its glide thus ends the frame at the finger, because the drag writes the position
 * last. Reaching the target needs no lift.
 */
#include "level/drip_task.hpp"

#include "input/utility.hpp"
#include "level/level_support.hpp"
#include "state/app_state.hpp"

namespace game {

void DripTask::start() {
  test = false;
  initialPos = object().local_position();
}

void DripTask::update() {
  if (test) {
    startTime += engine::time().smoothDeltaTime;
    if (startTime < 1) {
      const engine::Vec3 p = object().local_position();
      // The lerp starts from the present position, not from the point of release, so the drip
      // covers a growing share of the distance left.
      object().set_local_position({engine::lerp(p.x, initialPos.x, startTime),
                                   engine::lerp(p.y, initialPos.y, startTime), 0});
    } else {
      object().set_local_position(initialPos);
      test = false;
      startTime = 0;
    }
  }
  if (Utility::isClicked_2D(&object()) && !AppController::_isDialogue) {
    detected = true;
    auto& sound = level::need<engine::AudioSource>(object(), "AudioSource");
    if (AppController::isMusic && !sound.is_playing()) sound.play();
    arrow->set_active(true);
    const engine::Vec3 p = object().position();
    offset = {p.x - Utility::getPositionVector2().x, p.y - Utility::getPositionVector2().y, 0};
  }
  // Runs before the release test, so the frame of the lift still checks the target once more.
  if (detected) drag();
  // Any lift of touch 0 releases, held or not and with any number of fingers.
  if (engine::input().touch_count() > 0 &&
      Utility::getTouched_Phase2D(0) == engine::TouchPhase::Ended) {
    detected = false;
    arrow->set_active(false);
    // startTime is reset only when a glide finishes, so a lift during a glide lets it run on
    // instead of starting over.
    test = true;
  }
}

void DripTask::drag() {
  const auto* own = get<engine::BoxCollider>();
  engine::SceneObject* target = Coli.get();
  const auto* zone = target ? target->get<engine::BoxCollider>() : nullptr;
  // Tested before this frame's move, so the overlap is that of the position the drip already had.
  if (own && zone && engine::BoxCollider::overlap(*own, *zone)) {
    arrow->set_active(false);
    dripMini->set_active(true);
    level::need<engine::BoxCollider>(*sunnyPlast, "BoxCollider").set_enabled(true);
    object().set_active(false);
  }
  const engine::Vec3 p = object().position();
  object().set_position({Utility::getPositionVector2().x + offset.x,
                         Utility::getPositionVector2().y + offset.y, p.z});
}

void DripTask::describe(engine::ClassBuilder<DripTask>& c) {
  c.field("detected", &DripTask::detected)
      .field("Coli", &DripTask::Coli)
      .field("dripMini", &DripTask::dripMini)
      .field("arrow", &DripTask::arrow)
      .field("sunnyPlast", &DripTask::sunnyPlast);
}

}  // namespace game
