#pragma once
// The emulated ad network on the desktop, in one place: where its banner and
// full-screen card sit, what a press on them does, and what they show. The
// frame renderer draws it over the game through AdOverlayCanvas; the window
// asks ad_takes_press before a press reaches the game. Screen pixels,
// bottom-left origin, so a press lands on what is drawn. No SDL here.
#include <cstdint>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"

namespace engine {

class AdNetwork;
struct AdOverlay;

struct AdOverlayLayout {
  Rect panel;  // the full-screen ad's card
  Rect close;  // its close control (top-right corner of the screen)
};
AdOverlayLayout ad_overlay_layout(int screen_w, int screen_h);

// The banner's strip across the screen (height 0 when none shows).
Rect ad_banner_strip(const AdOverlay& ov, int screen_w, int screen_h);

// A press at `p` that lands on the overlay goes to the ad (close or click)
// and not to the game: true then. A full-screen ad covers the whole game.
bool ad_takes_press(AdNetwork& ads, int screen_w, int screen_h, Vec2 p);

// What the overlay asks of whoever draws it.
class AdOverlayCanvas {
 public:
  virtual ~AdOverlayCanvas() = default;
  virtual void fill(Rect screen_rect, Color c) = 0;
  virtual void fill_everything(Color c) = 0;  // the whole screen
  // One line of centred text; `key` names the label for the text cache.
  virtual void label(std::uint64_t key, const std::string& text, Rect screen_rect, float px_screen,
                     Color c) = 0;
  virtual void cross(Rect screen_rect, Color c) = 0;  // a close control's "x"
};

// Draws the overlay; keeps its words so a steady frame builds no strings.
class AdOverlayPainter {
 public:
  // Text-cache keys of the overlay's labels: object index 0, never a real object.
  enum Label : std::uint64_t { kBannerLabel = 1, kTitleLabel, kDetailLabel };

  void draw(const AdOverlay& ov, int screen_w, int screen_h, AdOverlayCanvas& canvas);

 private:
  const std::string video_title_ = "Rewarded video", interstitial_title_ = "Test interstitial";
  std::string banner_for_, banner_text_, detail_unit_, detail_text_;
  int detail_kind_ = -2;
};

}  // namespace engine
