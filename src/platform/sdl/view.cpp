/*
 * Computes where things go in a window: how a game screen is scaled and centred, when its sides
 * swap, and which rectangles the ad overlay takes.
 */
#include "platform/sdl/view.hpp"

#include <algorithm>

namespace engine {

// The smaller ratio wins, so the whole screen fits and the spare space is halved: a 400x200 screen
// in 800x600 gets scale 2, x 0 and y 100.
View fit_view(int out_w, int out_h, int screen_w, int screen_h) {
  View v;
  v.screen_w = std::max(screen_w, 1);
  v.screen_h = std::max(screen_h, 1);
  if (out_w <= 0 || out_h <= 0) return v;
  v.scale = std::min(static_cast<float>(out_w) / static_cast<float>(v.screen_w),
                     static_cast<float>(out_h) / static_cast<float>(v.screen_h));
  v.x = (static_cast<float>(out_w) - static_cast<float>(v.screen_w) * v.scale) / 2;
  v.y = (static_cast<float>(out_h) - static_cast<float>(v.screen_h) * v.scale) / 2;
  return v;
}

bool follow_window_shape(Screen& screen, int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return false;
  const bool want_portrait = window_h > window_w;
  const bool is_portrait = screen.height > screen.width;
  bool changed = false;
  // A square screen has no sides to swap, yet its orientation below still follows the window.
  if (want_portrait != is_portrait && screen.width != screen.height) {
    std::swap(screen.width, screen.height);
    changed = true;
  }
  screen.orientation = want_portrait ? Orientation::Portrait : Orientation::LandscapeLeft;
  return changed;
}

AdOverlayLayout ad_overlay_layout(int screen_w, int screen_h) {
  const float w = static_cast<float>(std::max(screen_w, 1));
  const float h = static_cast<float>(std::max(screen_h, 1));
  const float unit = std::min(w, h);
  AdOverlayLayout l;
  l.panel = {w * 0.1f, h * 0.15f, w * 0.8f, h * 0.7f};
  // The floor of 24 takes over once the shorter side is under about 267.
  const float side = std::max(unit * 0.09f, 24.0f);
  const float margin = unit * 0.03f;
  l.close = {w - side - margin, h - side - margin, side, side};
  return l;
}

}  // namespace engine
