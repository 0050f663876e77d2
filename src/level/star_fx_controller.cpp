/*
 * Runs the reveal as a countdown in update: each time currentDelay runs out, one more star goes
 * on, or the reveal ends once currentEa has reached ea. With ea 2 and delay 0.5 the stars come at
 * about 0.5 s and 1 s and the end at about 1.5 s. Reset rewinds this state, both at start and on
 * the key.
 */
#include "level/star_fx_controller.hpp"

namespace game {

namespace {
constexpr int kStarsHiddenByReset = 3;
}

// Callers must test the result: it is nullptr outside the list and may be so for an empty slot.
engine::SceneObject* starFxController::star(int index) {
  if (index < 0 || index >= static_cast<int>(starFX.size())) return nullptr;
  return starFX[static_cast<size_t>(index)].get();
}

void starFxController::awake() { myStarFxController = this; }

void starFxController::start() { Reset(); }

void starFxController::Reset() {
  for (int i = 0; i < kStarsHiddenByReset; ++i) {
    if (engine::SceneObject* s = star(i))
      s->set_active(false);
    else
      engine::log().write("starFxController on " + object().path() + ": no star object " +
                          std::to_string(i) + " to hide, skipped");
  }
  currentEa = 0;
  isEnd = false;
  currentDelay = delay;
  reported_missing_ = false;
}

void starFxController::update() {
  if (!isEnd) {
    currentDelay -= engine::time().deltaTime;
    if (currentDelay <= 0) {
      // Tested before a star is shown, so ea 0 ends after one delay with none switched on.
      if (currentEa == ea) {
        isEnd = true;
        currentEa = 0;
        currentDelay = delay;
      } else {
        currentDelay = delay;
        if (engine::SceneObject* s = star(currentEa)) {
          s->set_active(true);
          // Counts only stars really shown, so a missing one is tried again after each delay.
          ++currentEa;
        } else if (!reported_missing_) {
          // The reveal holds here without ending (ea asks for more stars than
          // there are); one line says so rather than one per delay.
          reported_missing_ = true;
          engine::log().write("starFxController on " + object().path() + ": no star object " +
                              std::to_string(currentEa) + " to show (ea " + std::to_string(ea) +
                              "), the reveal stops here");
        }
      }
    }
  }
  // Stands outside the isEnd test, so a finished reveal can be replayed too.
  if (engine::input().key_down(engine::Key::Down)) Reset();
}

void starFxController::describe(engine::ClassBuilder<starFxController>& c) {
  c.field("starFX", &starFxController::starFX)
      .field("ea", &starFxController::ea)
      .field("delay", &starFxController::delay)
      .static_field("myStarFxController", &starFxController::myStarFxController)
      .method("Reset", &starFxController::Reset);
}

}  // namespace game
