#pragma once
// On a UiText of a dialog: counts 1, 2, ... 15 on the text, 1 from the frame
// its object first shows and one step more every 0.1 s of game time from its
// start, and stays at 15. It only shows the count; the coins are paid by the
// answer.
#include "platform/api.hpp"

namespace game {

class CoinMultiplier : public engine::Script {
 public:
  void awake() override;
  void start() override;

  static void describe(engine::ClassBuilder<CoinMultiplier>&) {}

 private:
  engine::Routine GiveCoins();
  void show();

  int counter = 0;  // the number shown
};

}  // namespace game
