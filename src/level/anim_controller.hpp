#pragma once
// Swaps the picture of the UiImage on its object for its flipped version
// and shows the fifth child, when there is one. Called by a control or an
// animation event of the scene.
#include "platform/api.hpp"

namespace game {

class AnimController : public engine::Script {
 public:
  engine::SpriteRef Flipped;

  void FlipImage();

  static void describe(engine::ClassBuilder<AnimController>& c);
};

}  // namespace game
