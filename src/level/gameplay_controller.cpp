/*
 * Turns a press on the object into a verdict and plays it out through the shared GamePlayManager,
 * which supplies the mark templates, particles, sounds and win dialog and so must be registered in
 * Instance before the first press. A right press runs in two halves: on_press pays and celebrates
 * at once, then InvokeMe swaps the particles for the win dialog after a delay. A wrong press
 * leaves the right flag alone, so the object can be tapped again.
 */
#include "level/gameplay_controller.hpp"

#include "level/game_play_manager.hpp"
#include "level/level_support.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr int kRightAnswerCoins = 15;
constexpr float kWinDialogDelay = 2.0f;  // seconds from the right tap to the win dialog
constexpr float kTickSeconds = 2.0f;
constexpr float kCrossSeconds = 0.5f;
}  // namespace

void GameplayController::on_press() {
  if (AppController::isDialogue || right) return;
  GamePlayManager& manager = *GamePlayManager::Instance;
  if (!IsRight) {
    manager.playSound(0);
    Instaniate(manager.cross, kCrossSeconds);
    if (loseDialouge) loseDialouge->set_active(true);
    engine::log().write("Wrong answer!");
    return;
  }
  if (engine::SceneObject* parent = object().parent())
    if (auto* anim = parent->get<engine::Animator>()) anim->set_enabled(true);
  // The particles go active before their AudioSource is played, because a source on an inactive
  // object stays silent.
  level::show_celebration(*manager.particles);
  if (level::sounds_on())
    level::need<engine::AudioSource>(*manager.particles, "AudioSource").play();
  manager.playSound(1);
  engine::log().write("Right answer!");
  engine::log().write(std::to_string(level::add_coins(kRightAnswerCoins)));
  Instaniate(manager.tick, kTickSeconds);
  right = true;
  // The name must match the method bound in describe.
  invoke_later("InvokeMe", kWinDialogDelay);
}

void GameplayController::Instaniate(const engine::TemplateRef& prefeb, float destoyeTime) {
  engine::Camera& cam = *engine::Ref<engine::Camera>(engine::world().main_camera());
  const engine::Vec2 pointer = engine::input().pointer_position();
  wordPos = cam.screen_to_world({pointer.x, pointer.y, 0});
  engine::SceneObject* mark = engine::world().instantiate(prefeb, wordPos, 0);
  if (!mark) return;  // the engine logged the missing template
  // The mark takes x and y from the pointer but is put at z 0, whatever depth the conversion gave.
  mark->set_position({wordPos.x, wordPos.y, 0});
  engine::world().destroy(*mark, destoyeTime);
}

void GameplayController::InvokeMe() {
  GamePlayManager& manager = *GamePlayManager::Instance;
  manager.particles->set_active(false);
  manager.WinnerDialouge->set_active(true);
}

void GameplayController::describe(engine::ClassBuilder<GameplayController>& c) {
  c.field("IsRight", &GameplayController::IsRight)
      .field("loseDialouge", &GameplayController::loseDialouge)
      .method("InvokeMe", &GameplayController::InvokeMe);
}

}  // namespace game
