/*
 * Places, hit-tests and paints the ad overlay from the state held in AdOverlay. Press handling and
 * drawing take their rectangles from the same two layout functions, so a change there moves the
 * picture and its touch area together. A full-screen ad takes precedence over the banner in both
 * paths. The painter keeps its last texts and rebuilds them when the values they were built from
 * change.
 */
#include "platform/desktop/ad_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "platform/services/ads.hpp"

namespace engine {

namespace {
constexpr float kCloseShare = 0.125f;  // the close control's side over the screen's short side
}  // namespace

AdOverlayLayout ad_overlay_layout(int screen_w, int screen_h) {
  // At least 1, so an empty screen still gives rectangles of positive size.
  const float w = static_cast<float>(std::max(screen_w, 1));
  const float h = static_cast<float>(std::max(screen_h, 1));
  const float unit = std::min(w, h);
  AdOverlayLayout l;
  l.panel = {w * 0.1f, h * 0.15f, w * 0.8f, h * 0.7f};
  // A fingertip at least: 48 px on a phone 390 px high (0.125 of its short side).
  const float side = std::max(unit * kCloseShare, 24.0f);
  const float margin = unit * 0.03f;
  // y grows upwards, so the high y puts the control at the top. On 1280x720 the side is 90 and the
  // margin 21.6, giving x 1168.4 and y 608.4.
  l.close = {w - side - margin, h - side - margin, side, side};
  return l;
}

Rect ad_banner_strip(const AdOverlay& ov, int screen_w, int screen_h) {
  if (!ov.banner_visible) return {0, 0, static_cast<float>(screen_w), 0};
  const float bh = static_cast<float>(banner_height(ov.banner_size, screen_h));
  const float H = static_cast<float>(screen_h);
  // Any position other than Top or Center leaves the strip at the bottom edge.
  float y = 0;
  if (ov.banner_position == AdPosition::Top) y = H - bh;
  if (ov.banner_position == AdPosition::Center) y = (H - bh) / 2;
  return {0, y, static_cast<float>(screen_w), bh};
}

bool ad_takes_press(AdNetwork& ads, int screen_w, int screen_h, Vec2 p) {
  const AdOverlay& ov = ads.overlay();
  if (ov.full != AdOverlay::Full::None) {
    const AdOverlayLayout l = ad_overlay_layout(screen_w, screen_h);
    // Tested before the panel because the two can overlap: on 720x720 the control starts at
    // (608.4, 608.4) while the panel reaches (648, 612).
    if (l.close.contains(p))
      ads.close();
    else if (l.panel.contains(p))
      ads.click();
    // Presses outside both rectangles are swallowed too, so none reaches the game under the card.
    return true;
  }
  const Rect strip = ad_banner_strip(ov, screen_w, screen_h);
  if (ov.banner_visible && p.y >= strip.y && p.y <= strip.y + strip.h && p.x >= 0 &&
      p.x <= strip.w) {
    ads.click();
    return true;
  }
  return false;
}

void AdOverlayPainter::draw(const AdOverlay& ov, int screen_w, int screen_h,
                            AdOverlayCanvas& canvas) {
  const float W = static_cast<float>(screen_w), H = static_cast<float>(screen_h);
  if (ov.banner_visible && ov.full == AdOverlay::Full::None) {
    const Rect strip = ad_banner_strip(ov, screen_w, screen_h);
    canvas.fill(strip, {0.16f, 0.17f, 0.2f, 1});
    if (banner_for_ != ov.banner_unit_id) {
      banner_for_ = ov.banner_unit_id;
      banner_text_ = "Test ad \xC2\xB7 " + banner_for_;
    }
    canvas.label(kBannerLabel, banner_text_, strip, strip.h * 0.4f, {0.9f, 0.9f, 0.9f, 1});
  }
  if (ov.full == AdOverlay::Full::None) return;
  const AdOverlayLayout l = ad_overlay_layout(screen_w, screen_h);
  canvas.fill_everything({0.05f, 0.05f, 0.08f, 0.92f});
  canvas.fill(l.panel, {0.96f, 0.96f, 0.93f, 1});
  const bool video = ov.full == AdOverlay::Full::RewardedVideo;
  const float unit = std::min(W, H);
  const Rect title{l.panel.x, l.panel.y + l.panel.h * 0.55f, l.panel.w, l.panel.h * 0.3f};
  canvas.label(kTitleLabel, video ? video_title_ : interstitial_title_, title, unit * 0.08f,
               {0.15f, 0.15f, 0.2f, 1});
  // Rebuilt only when what it says changes (once a second while counting).
  const int seconds = video && ov.countdown > 0 ? static_cast<int>(std::ceil(ov.countdown)) : 0;
  // -1 stands for an interstitial, 0 for an earned reward, and a positive number for the seconds
  // left: a countdown of 2.3 gives 3. The initial -2 matches none of them, so the first draw
  // builds the text.
  const int kind = !video ? -1 : seconds;
  if (kind != detail_kind_ || (!video && detail_unit_ != ov.unit_id)) {
    detail_kind_ = kind;
    detail_unit_ = ov.unit_id;
    detail_text_ = !video        ? ov.unit_id
                   : seconds > 0 ? "Reward in " + std::to_string(seconds) + " s"
                                 : std::string("Reward earned");
  }
  const Rect below{l.panel.x, l.panel.y + l.panel.h * 0.2f, l.panel.w, l.panel.h * 0.3f};
  canvas.label(kDetailLabel, detail_text_, below, unit * 0.05f, {0.3f, 0.3f, 0.35f, 1});
  // Painted after the panel so that it stays on top where they overlap.
  canvas.fill(l.close, {0.25f, 0.25f, 0.28f, 1});
  canvas.cross(l.close, {1, 1, 1, 1});
}

}  // namespace engine
