/*
 * Keeps one stored state per finger, which reports overwrite until sample() copies it into the
 * frame's touches, so the last report before sample() wins. Presses the guard takes are dropped
 * before they are stored. Keys go through a separate buffer that sample() empties.
 */
#include "platform/core/input.hpp"

namespace engine {

Touch Input::touch(int index) const {
  if (index < 0 || index >= count_) return Touch{index, TouchPhase::Cancelled, pointer_};
  return touches_[static_cast<size_t>(index)];
}

void Input::set_finger(int id, TouchPhase phase, Vec2 pos) {
  if (id < 0 || id >= kMaxTouches) return;
  Finger& f = fingers_[static_cast<size_t>(id)];
  bool& guarded = guarded_[static_cast<size_t>(id)];
  const bool lifted = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  if (guarded) {
    if (lifted) guarded = false;
    return;
  }
  // Only a finger going from up to down is offered to the guard, so a drag that began outside it
  // stays with the game.
  if (!finger_down(id) && !lifted && guard_ && guard_->take_press(pos)) {
    guarded = true;
    return;
  }
  f.present = true;
  f.reported = true;
  f.phase = phase;
  f.pos = pos;
}

bool Input::finger_down(int id) const {
  if (id < 0 || id >= kMaxTouches) return false;
  const Finger& f = fingers_[static_cast<size_t>(id)];
  return f.present && f.phase != TouchPhase::Ended && f.phase != TouchPhase::Cancelled;
}

void Input::press_key(Key k) {
  if (k == Key::Back && guard_ && guard_->take_back_key()) return;
  keys_next_[static_cast<int>(k)] = true;
}

void Input::sample() {
  count_ = 0;
  for (int id = 0; id < kMaxTouches; ++id) {
    Finger& f = fingers_[static_cast<size_t>(id)];
    if (!f.present) continue;
    if (!f.reported) {
      // Not reported for this frame: a finger that was down stays down and
      // still; one that ended or was cancelled last frame is gone.
      if (f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled) {
        f.present = false;
        continue;
      }
      f.phase = TouchPhase::Stationary;
    }
    f.reported = false;
    touches_[static_cast<size_t>(count_++)] = Touch{id, f.phase, f.pos};
  }
  if (count_ > 0) pointer_ = touches_[0].position;
  // A key reads as down for one frame unless it is pressed again before the next sample().
  keys_now_ = keys_next_;
  keys_next_ = {};
}

}  // namespace engine
