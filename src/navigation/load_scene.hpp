#pragma once
// The main menu's play button (a world object with a collider): shrinks
// while pressed, clicks, and opens the level selection on release.
#include "platform/api.hpp"

namespace game {

class LoadScene : public engine::Script {
 public:
  void on_press() override;
  void on_release() override;
  static void describe(engine::ClassBuilder<LoadScene>&) {}
};

}  // namespace game
