/*
 * Turns a piece by a fading sine around its starting rotation; left_ counts down from kSeconds.
 */
#include "level/wobble.hpp"

#include <cmath>

namespace game {

void Wobble::start(engine::SceneObject& piece) {
  // Must come before home_ is read: a restart in mid-swing would otherwise take the tilted
  // rotation as home.
  stop();
  piece_ = &piece;
  home_ = piece.transform().local_rotation;
  left_ = kSeconds;
}

void Wobble::step(float dt) {
  if (left_ <= 0) return;
  left_ -= dt;
  engine::SceneObject* piece = piece_.get();
  if (!piece || left_ <= 0) {
    stop();
    return;
  }
  // Swings that fade out as the wobble ends.
  const float done = 1 - left_ / kSeconds;
  // At done = 1/12 the sine peaks at 1, giving 9 * 11/12 = 8.25.
  const float swing = std::sin(done * kSwings * 6.2831853f) * kDegrees * (1 - done);
  piece->set_local_rotation(home_ + swing);
}

void Wobble::stop() {
  if (engine::SceneObject* piece = piece_.get()) piece->set_local_rotation(home_);
  piece_ = nullptr;
  left_ = 0;
}

}  // namespace game
