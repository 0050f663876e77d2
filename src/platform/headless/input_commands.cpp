// The driver's commands that run frames and play the player's part: fingers,
// taps, drags, button clicks and keys (docs/driver.md).
#include "platform/core/engine.hpp"
#include "platform/headless/driver.hpp"
#include "platform/headless/driver_words.hpp"

namespace engine {

namespace {

using Words = Driver::Words;
using namespace driver_words;

// The index is cast straight to the enum, so the names must stand in the order of TouchPhase:
// "ended" has index 3 and becomes the value 3. An unknown word is an error.
TouchPhase to_phase(const std::string& s) {
  static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
  for (int i = 0; i < 5; ++i)
    if (s == names[i]) return static_cast<TouchPhase>(i);
  throw DriverError("touch phase must be began, moved, stationary, ended or cancelled, got '" + s +
                    "'");
}

// Finger 0 down for one frame and up in the next.
void tap_at(Driver& d, Vec2 p) {
  d.engine().input().set_finger(0, TouchPhase::Began, p);
  d.step();
  d.engine().input().set_finger(0, TouchPhase::Ended, p);
  d.step();
}

// One command runs at most this many frames (about 4.6 hours at 60 fps), so
// that a typo cannot hang the driver.
constexpr int kMaxFramesPerCommand = 1'000'000;

void frames(Driver& d, const Words& w) {
  need(w, 1, "frames N");
  const int n = to_int(w[0], "N");
  // Zero is accepted and runs no frame.
  if (n < 0) throw DriverError("N must not be negative");
  if (n > kMaxFramesPerCommand)
    throw DriverError("N must be at most " + std::to_string(kMaxFramesPerCommand));
  for (int i = 0; i < n; ++i) d.step();
}

void advance(Driver& d, const Words& w) {
  need(w, 1, "advance SECONDS");
  const float s = to_float(w[0], "SECONDS");
  if (s < 0) throw DriverError("SECONDS must not be negative");
  // With frames of 1/60 s this comes to about 16,667 seconds. The message cuts off the fraction
  // and shows 16666.
  const double limit =
      static_cast<double>(kMaxFramesPerCommand) * d.engine().config().fixed_frame_seconds;
  if (s > limit)
    throw DriverError("SECONDS must be at most " + std::to_string(static_cast<long>(limit)) +
                      " (" + std::to_string(kMaxFramesPerCommand) + " frames)");
  // The small margin absorbs rounding in the summed clock, which could otherwise cost an extra
  // frame. With frames of 0.25 s, advancing 0.5 s runs two; advancing 0 runs none.
  const double until = d.engine().time().unscaledTime + s - 1e-9;
  while (d.engine().time().unscaledTime < until) d.step();
}

void touch(Driver& d, const Words& w) {
  need(w, 4, "touch FINGER PHASE X Y");
  const int f = to_int(w[0], "FINGER");
  if (f < 0 || f >= Input::kMaxTouches) throw DriverError("FINGER must be 0..9");
  // No frame runs here, so several touch lines can place several fingers before the next command
  // that steps.
  d.engine().input().set_finger(f, to_phase(w[1]), {to_float(w[2], "X"), to_float(w[3], "Y")});
}

void tap(Driver& d, const Words& w) {
  need(w, 2, "tap X Y");
  tap_at(d, {to_float(w[0], "X"), to_float(w[1], "Y")});
}

void tap_object(Driver& d, const Words& w) {
  need(w, 1, "tap-object PATH");
  // The point is worked out once, before the press; the release goes to the same place even if the
  // object moves in between.
  tap_at(d, screen_point_of(d.engine(), d.object_at(w[0])));
}

void drag(Driver& d, const Words& w) {
  need(w, 4, "drag PATH X Y N");
  Engine& e = d.engine();
  // The start is fixed and all words are read before the finger goes down, so a bad argument
  // cannot leave a touch half done.
  const Vec2 from = screen_point_of(e, d.object_at(w[0]));
  const Vec2 to{to_float(w[1], "X"), to_float(w[2], "Y")};
  const int n = to_int(w[3], "N");
  if (n < 1) throw DriverError("N must be at least 1");
  e.input().set_finger(0, TouchPhase::Began, from);
  d.step();
  for (int i = 1; i <= n; ++i) {
    // Counting from 1 makes the last move land on the target. From x = 100 to 200 with N = 4 the
    // moves are 125, 150, 175 and 200; with press and release that takes six frames.
    const float t = static_cast<float>(i) / static_cast<float>(n);
    e.input().set_finger(0, TouchPhase::Moved, from + (to - from) * t);
    d.step();
  }
  e.input().set_finger(0, TouchPhase::Ended, to);
  d.step();
}

void click(Driver& d, const Words& w) {
  need(w, 1, "click PATH");
  SceneObject& o = d.object_at(w[0]);
  auto* b = o.get<UiButton>();
  if (!b) throw DriverError(path_arg(w[0]) + " has no Button");
  // Calls the button directly, with no finger and no frame, so whatever lies over it on the screen
  // does not matter. A button that is not interactable ignores this without an error.
  b->click();
}

void key(Driver& d, const Words& w) {
  need(w, 1, "key back|down");
  if (w[0] == "back")
    d.engine().input().press_key(Key::Back);
  else if (w[0] == "down")
    d.engine().input().press_key(Key::Down);
  else
    throw DriverError("key must be back or down");
}

// A handler can be reached from a script only through its row here.
constexpr Driver::Command kCommands[] = {
    {"frames", frames},         {"advance", advance}, {"touch", touch}, {"tap", tap},
    {"tap-object", tap_object}, {"drag", drag},       {"click", click}, {"key", key},
};

}  // namespace

// The span points at a constant with static lifetime, so it stays valid after the return.
std::span<const Driver::Command> input_commands() { return kCommands; }

}  // namespace engine
