#pragma once
// A wrong piece or answer button wobbles briefly (a few swings of its
// rotation, then back to how it stood), so every wrong tap gets an answer
// from the thing the finger touched. One wobble at a time: a new one first
// puts the last piece back.
#include "platform/api.hpp"

namespace game {

class Wobble {
 public:
  static constexpr float kSeconds = 0.4f;
  static constexpr float kDegrees = 9.0f;  // the widest swing
  static constexpr float kSwings = 3.0f;   // full swings in kSeconds

  void start(engine::SceneObject& piece);
  // Once a frame, with the frame's game time.
  void step(float dt);
  bool running() const { return left_ > 0; }

 private:
  void stop();
  engine::Ref<engine::SceneObject> piece_;
  float home_ = 0;  // the piece's own rotation, given back at the end
  float left_ = 0;
};

}  // namespace game
