#pragma once
// Scrolls a level wider than the screen: while one finger is held away from
// where it went down, the object (normally the camera) travels sideways
// every frame, opposite to the finger and faster the further it is, always
// within [left, right] of world x.
#include "platform/api.hpp"

namespace game {

class MoveCameraVerticle : public engine::Script {
 public:
  float panSpeed = 1;  // world units per frame for a finger a full screen width away
  float left = 0;      // allowed range of the object's world x
  float right = 0;
  engine::Vec3 mouseOrigin;  // screen pixels where the finger went down
  bool isPanning = false;

  void update() override;
  void changeAxis() {}

  static void describe(engine::ClassBuilder<MoveCameraVerticle>& c);
};

}  // namespace game
