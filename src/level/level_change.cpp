#include "level/level_change.hpp"

#include "input/utility.hpp"
#include "navigation/terminate_scene.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kGrowth = 0.3f;      // added to the local scale's x and y while pressed
constexpr float kLoadDelay = 0.01f;  // seconds from the lift to the load
}  // namespace

void LevelChange::start() { TerminateScene::isRatus = false; }

void LevelChange::update() {
  if (AppController::isDialogue || TerminateScene::isRatus) return;
  if (Utility::isClicked_2D(&object()) && !detected) {
    detected = true;
    const engine::Vec3 s = object().local_scale();
    object().set_local_scale({s.x + kGrowth, s.y + kGrowth, s.z});
  }
  // With no touch at all the phase reads as cancelled, so a held press waits.
  if (detected && Utility::getTouched_Phase2D(0) == engine::TouchPhase::Ended) {
    detected = false;
    const engine::Vec3 s = object().local_scale();
    object().set_local_scale({s.x - kGrowth, s.y - kGrowth, s.z});
    invoke_later("changeLevel", kLoadDelay);
  }
}

void LevelChange::changeLevel() {
  AppController::isDialogue = false;
  engine::world().load_scene(LevelNumber);
}

void LevelChange::describe(engine::ClassBuilder<LevelChange>& c) {
  c.field("LevelNumber", &LevelChange::LevelNumber)
      .method("changeLevel", &LevelChange::changeLevel);
}

}  // namespace game
