/*
 * Fits the engine's screen into an output with one scale and centring offsets, and turns the
 * screen to match the window's shape.
 */
#include "platform/desktop/view.hpp"

#include <algorithm>

namespace engine {

View fit_view(int out_w, int out_h, int screen_w, int screen_h) {
  View v;
  v.screen_w = std::max(screen_w, 1);
  v.screen_h = std::max(screen_h, 1);
  if (out_w <= 0 || out_h <= 0) return v;
  // The smaller ratio keeps both sides inside: 1280x720 in 1920x1200 gives min(1.5, 1.67) = 1.5,
  // so y = (1200 - 1080) / 2 = 60.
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
  // A square screen has nothing to swap, yet its orientation is still set below.
  if (want_portrait != is_portrait && screen.width != screen.height) {
    std::swap(screen.width, screen.height);
    changed = true;
  }
  screen.orientation = want_portrait ? Orientation::Portrait : Orientation::LandscapeLeft;
  return changed;
}

}  // namespace engine
