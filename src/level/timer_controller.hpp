#pragma once
// A countdown bar on an object with a UiImage drawn as a fill. The countdown
// itself lives in GameManager's class-wide fields: each step waits 0.005 s of
// game time (a wait ends no earlier than the next frame) and takes 0.005 s
// off SecondsToEnd, however long the step really lasted. Nothing gives
// SecondsToEnd a starting value, so a countdown normally ends at its first
// step with IsGameOver set.
#include "platform/api.hpp"

namespace game {

class TimerController : public engine::Script {
 public:
  void start() override;

  engine::Routine StartCountDown();
  void WrongClickTimer();
  void SetFiller(float value);

  static void describe(engine::ClassBuilder<TimerController>& c);

 private:
  void begin_countdown();
  void SetFiller();
  void CheckTimer(float timer);
};

}  // namespace game
