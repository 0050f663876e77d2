#include "level/timer_controller.hpp"

#include "level/level_support.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kStep = 0.005f;  // seconds, both the wait and what each step takes off
}

void TimerController::start() {
  if (!GameManager::IsGameOver) begin_countdown();
}

void TimerController::begin_countdown() { start_routine(StartCountDown(), "StartCountDown"); }

engine::Routine TimerController::StartCountDown() {
  // One pass of the loop is one run of the countdown step; looping instead of
  // starting a fresh routine per step keeps the steps free of allocations.
  for (;;) {
    co_await engine::wait_seconds(kStep);
    CheckTimer(GameManager::SecondsToEnd);
    if (GameManager::IsGameOver || GameManager::IsWinGame) co_return;
    GameManager::SecondsToEnd -= kStep;
    SetFiller();
  }
}

void TimerController::CheckTimer(float timer) {
  if (timer > 0) return;
  engine::log().write("Game Prob : inside check timer");
  GameManager::IsGameOver = true;
}

void TimerController::WrongClickTimer() {
  GameManager::SecondsToEnd -= GameManager::WrongClickTimer;
  SetFiller();
}

void TimerController::SetFiller(float value) {
  level::need<engine::UiImage>(object(), "Image").fillAmount = value;
}

void TimerController::SetFiller() {
  engine::log().write("Game Prob : inside set filler");
  // A countdown without a length shows an empty bar rather than 0/0.
  const float total = GameManager::TotalSeconds;
  level::need<engine::UiImage>(object(), "Image").fillAmount =
      total == 0 ? 0.0f : GameManager::SecondsToEnd / total;
  engine::log().write("Game Prob : inside set filler end");
}

void TimerController::describe(engine::ClassBuilder<TimerController>& c) {
  // A scene binding of StartCountDown begins a countdown on this bar.
  c.method("StartCountDown", &TimerController::begin_countdown)
      .method("WrongClickTimer", &TimerController::WrongClickTimer)
      .method("SetFiller",
              static_cast<void (TimerController::*)(float)>(&TimerController::SetFiller));
}

}  // namespace game
