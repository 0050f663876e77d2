/*
 * Pointer events become flags and positions per finger, which flush later turns into phases. down,
 * move and up only record. flush tests begin, then end, then moved, so a click within one burst
 * takes two flushes: Began, then Ended.
 */
#include "platform/desktop/finger_feed.hpp"

namespace engine {

namespace {
bool valid(int id) { return id >= 0 && id < Input::kMaxTouches; }
}  // namespace

void FingerFeed::down(int id, Vec2 p) {
  if (!valid(id)) return;
  Finger& f = fingers_[static_cast<size_t>(id)];
  // A second press before the last release was reported waits for nothing:
  // it is dropped (two clicks inside one frame read as one).
  if (f.held || f.end) return;
  f = Finger{};
  f.held = true;
  f.begin = true;
  f.press_pos = f.pos = p;
}

void FingerFeed::move(int id, Vec2 p) {
  if (!valid(id)) return;
  Finger& f = fingers_[static_cast<size_t>(id)];
  if (!f.held) return;
  f.pos = p;
  f.moved = true;
}

void FingerFeed::up(int id, Vec2 p, bool cancelled) {
  if (!valid(id)) return;
  Finger& f = fingers_[static_cast<size_t>(id)];
  if (!f.held) return;
  f.held = false;
  f.end = true;
  f.cancel = cancelled;
  f.pos = p;
}

bool FingerFeed::held(int id) const { return valid(id) && fingers_[static_cast<size_t>(id)].held; }

int FingerFeed::free_id() const {
  for (int id = 0; id < Input::kMaxTouches; ++id) {
    const Finger& f = fingers_[static_cast<size_t>(id)];
    // An id is free again only once flush has reported its end; down would drop a press made
    // before that.
    if (!f.held && !f.end && !f.begin) return id;
  }
  return -1;
}

void FingerFeed::flush(Input& input) {
  for (int id = 0; id < Input::kMaxTouches; ++id) {
    Finger& f = fingers_[static_cast<size_t>(id)];
    if (f.begin) {
      input.set_finger(id, TouchPhase::Began, f.press_pos);
      f.begin = false;
      // Pressed at (10,10) and dragged to (14,10) in one burst: Began reports (10,10), and moved
      // stays set so the next flush reports (14,10).
      f.moved = f.moved && !(f.pos == f.press_pos);
    } else if (f.end) {
      input.set_finger(id, f.cancel ? TouchPhase::Cancelled : TouchPhase::Ended, f.pos);
      f.end = f.moved = f.cancel = false;
    } else if (f.moved) {
      input.set_finger(id, TouchPhase::Moved, f.pos);
      f.moved = false;
    }
  }
}

}  // namespace engine
