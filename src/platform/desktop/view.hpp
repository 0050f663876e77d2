#pragma once
// Geometry shared by the desktop window, its input and the renderer, kept
// free of SDL so it can be reasoned about (and tested) on its own.
//
// Two coordinate systems meet here:
//   output pixels  the renderer's target (window or picture), origin top-left, y down;
//   screen pixels  the engine's Screen (what scripts see), origin bottom-left, y up.
// The engine's screen is fitted into the output keeping its aspect ratio
// (bars left/right or top/bottom), and the pointer goes back through the same
// transform.
#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"

namespace engine {

struct View {
  float scale = 1;     // output pixels per screen pixel
  float x = 0, y = 0;  // output pixel of the screen's top-left corner
  int screen_w = 1280, screen_h = 720;

  // Output rectangle (top-left origin) covered by the screen.
  Rect output_rect() const { return {x, y, screen_w * scale, screen_h * scale}; }
  // Screen pixel (bottom-left origin) -> output pixel (top-left origin).
  Vec2 to_output(Vec2 screen) const {
    return {x + screen.x * scale, y + (static_cast<float>(screen_h) - screen.y) * scale};
  }
  // Output pixel -> screen pixel. Points in the bars map outside 0..w / 0..h.
  Vec2 to_screen(Vec2 output) const {
    return {(output.x - x) / scale, static_cast<float>(screen_h) - (output.y - y) / scale};
  }
};

// The largest centred fit of a screen_w x screen_h screen into an out_w x
// out_h output. Degenerate sizes give scale 1 at the origin.
View fit_view(int out_w, int out_h, int screen_w, int screen_h);

// The screen follows the window's shape: portrait when the window is taller
// than wide, landscape otherwise. Swaps the screen's width and height when the
// shape changed and sets the orientation. Returns true when the size changed.
bool follow_window_shape(Screen& screen, int window_w, int window_h);

// Where the held second finger touches, in screen pixels: the middle of the
// right edge, a tenth of the width in (docs/desktop.md).
inline Vec2 second_finger_point(const Screen& s) {
  return {static_cast<float>(s.width) * 0.9f, static_cast<float>(s.height) * 0.5f};
}

}  // namespace engine
