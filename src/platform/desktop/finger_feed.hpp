#pragma once
// Turns the window's pointer events into the engine's per-frame fingers.
//
// Events arrive in bursts between frames, and the engine sees one phase per
// finger per frame. A click whose press and release land in the same burst
// must still show a Began frame before its Ended frame, and a press followed
// by a move must not lose its Began: this queue keeps each finger's pending
// report and hands the engine at most one phase per frame, in order.
#include <array>

#include "platform/core/input.hpp"

namespace engine {

class FingerFeed {
 public:
  void down(int id, Vec2 screen_pos);
  void move(int id, Vec2 screen_pos);
  void up(int id, Vec2 screen_pos, bool cancelled = false);
  // The finger is physically down (pressed and not released).
  bool held(int id) const;
  // Lowest finger id that is neither held nor waiting to report its release.
  int free_id() const;
  // Reports the next phase of every finger for the coming frame.
  void flush(Input& input);

 private:
  struct Finger {
    bool held = false;
    bool begin = false;  // pressed, Began not reported yet
    bool moved = false;  // moved since the last report
    bool end = false;    // released, Ended/Cancelled not reported yet
    bool cancel = false;
    Vec2 press_pos, pos;
  };
  std::array<Finger, Input::kMaxTouches> fingers_{};
};

}  // namespace engine
