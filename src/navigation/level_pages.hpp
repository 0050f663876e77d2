#pragma once
// The level map a page at a time. Sits on the strip that holds every level
// button (the buttons keep their names, their level order and their lock
// overlays; the strip only moves). Page p shows buttons p*perPage ..
// (p+1)*perPage-1, laid out in the scene pageWidth canvas units to the right
// of the page before; the strip slides by pageWidth to show another page.
// A sideways swipe of at least swipeDistance turns the page (the strip
// follows the finger meanwhile), and so do the arrow buttons, which hide at
// the first and the last page. A short touch is left to the button under it;
// once the finger has travelled tapSlop sideways the gesture is a swipe and
// the level buttons take no click from it (the button under the finger
// travels along with it, so its release would otherwise open that level).
// The map opens at the page of the level played last.
#include <vector>

#include "platform/api.hpp"

namespace game {

class LevelPages : public engine::Script {
 public:
  int perPage = 32;           // level buttons on one page
  float pageWidth = 1800;     // canvas units from one page to the next: more than any screen shows
  float swipeDistance = 120;  // canvas units a finger travels sideways to turn the page
  float tapSlop = 20;         // canvas units of travel after which a touch is no tap
  float glideRate = 12;       // share of the way to the page covered per second (eased glide)
  engine::Ref<engine::SceneObject> previousButton;     // arrow to the page before
  engine::Ref<engine::SceneObject> nextButton;         // arrow to the page after
  std::vector<engine::Ref<engine::SceneObject>> dots;  // one per page; child 0 lit on its page

  int page = 0;  // the page shown, or being glided to
  bool dragging = false;

  void start() override;
  void update() override;

  void NextPage();
  void PreviousPage();
  void ShowPage(int index);  // glides there; out-of-range pages are clamped
  int PageCount() const;

  static void describe(engine::ClassBuilder<LevelPages>& c);

 private:
  float page_x(int index) const { return rest_x_ - static_cast<float>(index) * pageWidth; }
  float pixels_per_unit() const;  // screen pixels per canvas unit
  void refresh_controls();
  void follow_finger();
  void set_buttons_clickable(bool on);

  float rest_x_ = 0;      // the strip's local x at page 0
  float press_x_ = 0;     // screen x where the finger went down
  float drag_ = 0;        // canvas units the strip follows the finger by
  bool swiping_ = false;  // this gesture went past tapSlop: the level buttons take no click
};

}  // namespace game
