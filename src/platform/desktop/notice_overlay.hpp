#pragma once
// The phone's note and the camera's flash (services/notices.hpp) over the
// game, drawn by the frame renderer after the ad overlay, on the canvas the
// ad overlay uses. Screen pixels, bottom-left origin. No SDL here.
#include <cstdint>

#include "platform/core/math.hpp"
#include "platform/desktop/ad_overlay.hpp"

namespace engine {

class Notices;

// The note's box: a strip across the upper part of the screen, where it
// hides neither the banner nor the answer row.
Rect notice_box(int screen_w, int screen_h);

// Text-cache key of the note (after the ad overlay's labels).
constexpr std::uint64_t kNoticeLabel = AdOverlayPainter::kDetailLabel + 1;

// Draws what `notices` shows at `now` (unscaled seconds): the flash as a
// white veil over everything, the note as white words on a dark box.
void draw_notices(const Notices& notices, double now, int screen_w, int screen_h,
                  AdOverlayCanvas& canvas);

}  // namespace engine
