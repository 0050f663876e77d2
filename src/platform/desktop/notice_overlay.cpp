/*
 * Draws the flash first and the note after it, so the words stay readable over the veil; with
 * neither showing, nothing is drawn.
 */
#include "platform/desktop/notice_overlay.hpp"

#include <algorithm>

#include "platform/services/notices.hpp"

namespace engine {

// On 1000 x 2000 the box is 840 x 90 at (80, 1355), centred on 70% of the height measured from the
// bottom.
Rect notice_box(int screen_w, int screen_h) {
  const float W = static_cast<float>(screen_w), H = static_cast<float>(screen_h);
  const float h = std::min(W, H) * 0.09f;
  const float w = W * 0.84f;
  return {(W - w) / 2, H * 0.70f - h / 2, w, h};
}

void draw_notices(const Notices& notices, double now, int screen_w, int screen_h,
                  AdOverlayCanvas& canvas) {
  if (const float f = notices.flash_strength(now); f > 0)
    canvas.fill_everything({1, 1, 1, 0.85f * f});
  const std::string& note = notices.note(now);
  if (note.empty()) return;
  const Rect box = notice_box(screen_w, screen_h);
  canvas.fill(box, {0.08f, 0.09f, 0.12f, 0.86f});
  canvas.label(kNoticeLabel, note, box, box.h * 0.42f, {1, 1, 1, 1});
}

}  // namespace engine
