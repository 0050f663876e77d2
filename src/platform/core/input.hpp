#pragma once
// Touch and key input, sampled once per frame. Backends (headless driver,
// desktop window) describe the next frame with set_finger()/press_key();
// the engine turns that into this frame's touches at the start of the frame,
// so every query within a frame sees the same state.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/core/math.hpp"

namespace engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;  // screen pixels, origin bottom-left
};

enum class Key : std::uint8_t { Back, Down, Count };

// Something the platform draws over the game that takes presses before the
// game sees them (the grown-ups' gate): a finger that goes down where the
// guard takes it never reaches the game, nor do its later moves and lift.
class PressGuard {
 public:
  virtual ~PressGuard() = default;
  virtual bool take_press(Vec2 screen_px) = 0;
  virtual bool take_back_key() = 0;
};

class Input {
 public:
  static constexpr int kMaxTouches = 10;

  // --- this frame ---
  int touch_count() const { return count_; }
  // Touch by index (0 .. touch_count()-1, in finger order). Out of range
  // gives a cancelled touch at the last pointer position.
  Touch touch(int index) const;
  // Touch by index, 0 .. touch_count()-1 only.
  const Touch& touch_at(int index) const { return touches_[static_cast<size_t>(index)]; }
  Vec2 pointer_position() const { return pointer_; }
  bool key_down(Key k) const { return keys_now_[static_cast<int>(k)]; }

  // --- the next frame (backends) ---
  // Finger `id` is in `phase` at `pos` in the next frame. A finger stays
  // down (stationary) until it is reported ended or cancelled.
  void set_finger(int id, TouchPhase phase, Vec2 pos);
  void press_key(Key k);
  // The guard asked first about every new finger and every back key; none: nothing.
  void set_guard(PressGuard* guard) { guard_ = guard; }
  // True while finger `id` touches the screen (not once it has ended).
  bool finger_down(int id) const;

  // Called by the engine at the start of a frame.
  void sample();

 private:
  struct Finger {
    bool present = false;   // down during the next frame
    bool reported = false;  // an explicit phase was set for the next frame
    TouchPhase phase = TouchPhase::Began;
    Vec2 pos;
  };
  std::array<Finger, kMaxTouches> fingers_{};
  std::array<Touch, kMaxTouches> touches_{};
  int count_ = 0;
  Vec2 pointer_;
  std::array<bool, static_cast<int>(Key::Count)> keys_next_{};
  std::array<bool, static_cast<int>(Key::Count)> keys_now_{};
  PressGuard* guard_ = nullptr;
  std::array<bool, kMaxTouches> guarded_{};  // fingers the guard took, until lifted
};

}  // namespace engine
