#pragma once
// The rate-us controls: a button and a pressable object that open the
// game's own store page. The dialog itself is CrossPromotion::rateUsDB.
#include <string>

#include "platform/api.hpp"

namespace game {

class RateUs : public engine::Script {
 public:
  std::string GameId;  // package name of the game to rate
  void Clicked();
  static void describe(engine::ClassBuilder<RateUs>& c);
};

// Opens the store page on a press of its object, unless a dialog is open.
class RateUs1 : public engine::Script {
 public:
  std::string GameId;
  void on_press() override;
  static void describe(engine::ClassBuilder<RateUs1>& c);
};

}  // namespace game
