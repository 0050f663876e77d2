#pragma once
// A button (world object with a collider) that ends the app when pressed.
#include "platform/api.hpp"

namespace game {

class quit : public engine::Script {
 public:
  void on_press() override;
  static void describe(engine::ClassBuilder<quit>&) {}
};

}  // namespace game
