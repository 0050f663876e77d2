#include "level/gameplay_controller.hpp"

#include "level/answer_marks.hpp"
#include "level/answer_tally.hpp"
#include "level/game_play_manager.hpp"
#include "level/level_support.hpp"
#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr float kWinDialogDelay = 2.0f;  // seconds from the right tap to the win dialog
constexpr float kTickSeconds = 2.0f;
constexpr float kCrossSeconds = 0.5f;
constexpr float kTapSlop = 12.0f;  // screen pixels a tap may wander and stay a tap
}  // namespace

void GameplayController::on_press() {
  if (answerOnTap) {
    pressed_at_ = engine::input().pointer_position();
    pressed_ = true;
    return;
  }
  answer();
}

void GameplayController::on_release() {
  if (!pressed_) return;
  pressed_ = false;
  const engine::Vec2 moved = engine::input().pointer_position() - pressed_at_;
  if (moved.x * moved.x + moved.y * moved.y <= kTapSlop * kTapSlop) answer();
}

void GameplayController::answer() {
  if (AppController::isDialogue || right) return;
  // The level is won, or the player is given a moment to think: no answer now.
  GamePlayManager& manager = *GamePlayManager::Instance;
  AnswerTally& tally = manager.tally;
  const double now = engine::time().time;
  if (tally.answered() || tally.thinking(now)) return;
  if (!IsRight) {
    // The third quick wrong answer calls the moment to think instead of the buzzer.
    if (!tally.wrong(now)) manager.playSound(0);
    manager.wobble(object());
    Instaniate(manager.cross, kCrossSeconds);
    if (loseDialouge) loseDialouge->set_active(true);
    engine::log().write("Wrong answer!");
    return;
  }
  if (!reward_right_answer(tally)) return;
  if (engine::SceneObject* parent = object().parent())
    if (auto* anim = parent->get<engine::Animator>()) anim->set_enabled(true);
  level::show_celebration(*manager.particles);
  if (level::sounds_on())
    level::need<engine::AudioSource>(*manager.particles, "AudioSource").play();
  manager.playSound(1);
  engine::log().write("Right answer!");
  engine::log().write(std::to_string(keys::coins.get()));
  Instaniate(manager.tick, kTickSeconds);
  right = true;
  manager.show_answer(object());
  invoke_later("InvokeMe", kWinDialogDelay);
}

void GameplayController::Instaniate(const engine::TemplateRef& prefeb, float destoyeTime) {
  wordPos = level::world_under_pointer();
  level::place_mark(prefeb, wordPos, destoyeTime);
}

void GameplayController::InvokeMe() { GamePlayManager::Instance->open_win_dialog(); }

void GameplayController::describe(engine::ClassBuilder<GameplayController>& c) {
  c.field("IsRight", &GameplayController::IsRight)
      .field("loseDialouge", &GameplayController::loseDialouge)
      .field("answerOnTap", &GameplayController::answerOnTap)
      .method("InvokeMe", &GameplayController::InvokeMe);
}

}  // namespace game
