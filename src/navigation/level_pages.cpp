#include "navigation/level_pages.hpp"

#include <algorithm>
#include <cmath>

#include "state/app_state.hpp"

namespace game {

namespace {
constexpr float kEdgeResistance =
    0.35f;                     // share of the finger's travel past the first or last page
constexpr float kSnap = 0.5f;  // canvas units: close enough to the page to stop
}  // namespace

void LevelPages::describe(engine::ClassBuilder<LevelPages>& c) {
  c.field("perPage", &LevelPages::perPage)
      .field("pageWidth", &LevelPages::pageWidth)
      .field("swipeDistance", &LevelPages::swipeDistance)
      .field("tapSlop", &LevelPages::tapSlop)
      .field("glideRate", &LevelPages::glideRate)
      .field("previousButton", &LevelPages::previousButton)
      .field("nextButton", &LevelPages::nextButton)
      .field("dots", &LevelPages::dots)
      .field("page", &LevelPages::page)
      .field("dragging", &LevelPages::dragging)
      .method("NextPage", &LevelPages::NextPage)
      .method("PreviousPage", &LevelPages::PreviousPage)
      .method("ShowPage", &LevelPages::ShowPage)
      .method("PageCount", &LevelPages::PageCount);
}

int LevelPages::PageCount() const {
  const int per = std::max(1, perPage);
  return std::max(1, (object().child_count() + per - 1) / per);
}

void LevelPages::start() {
  rest_x_ = object().local_position().x;
  // Back from a level: the page that holds it.
  page = std::clamp(AppController::levelNum / std::max(1, perPage), 0, PageCount() - 1);
  engine::Vec3 p = object().local_position();
  object().set_local_position({page_x(page), p.y, p.z});
  refresh_controls();
}

void LevelPages::ShowPage(int index) {
  page = std::clamp(index, 0, PageCount() - 1);
  refresh_controls();
}

void LevelPages::NextPage() { ShowPage(page + 1); }

void LevelPages::PreviousPage() { ShowPage(page - 1); }

void LevelPages::refresh_controls() {
  if (previousButton) previousButton->set_active(page > 0);
  if (nextButton) nextButton->set_active(page < PageCount() - 1);
  for (size_t i = 0; i < dots.size(); ++i) {
    engine::SceneObject* dot = dots[i].get();
    if (!dot || dot->child_count() == 0) continue;
    dot->children()[0]->set_active(static_cast<int>(i) == page);
  }
}

float LevelPages::pixels_per_unit() const {
  for (const engine::SceneObject* o = &object(); o; o = o->parent())
    if (const auto* canvas = o->get<engine::Canvas>()) {
      const float f = canvas->scale_factor();
      return f > 0 ? f : 1;
    }
  return 1;  // no canvas above: canvas units are pixels
}

void LevelPages::set_buttons_clickable(bool on) {
  for (engine::SceneObject* b : object().children())
    if (auto* button = b->get<engine::UiButton>()) button->interactable = on;
  swiping_ = !on;
}

// The engine clicks a button when the finger is lifted over it, before the
// scripts' frame step; the buttons are made clickable again only after that,
// in the frame step of the lift.
void LevelPages::follow_finger() {
  const engine::Input& in = engine::input();
  if (in.touch_count() != 1) {
    dragging = false;  // a second finger, or none: the gesture is over without a turn
    drag_ = 0;
    if (swiping_) set_buttons_clickable(true);
    return;
  }
  const engine::Touch& t = in.touch_at(0);
  if (t.phase == engine::TouchPhase::Began) {
    // A dialog (buy, video offer) keeps the map still.
    dragging = !AppController::isDialogue;
    press_x_ = t.position.x;
    drag_ = 0;
    return;
  }
  if (!dragging) return;
  float d = (t.position.x - press_x_) / pixels_per_unit();
  if (!swiping_ && std::fabs(d) >= tapSlop) set_buttons_clickable(false);
  const bool past_first = page == 0 && d > 0;
  const bool past_last = page == PageCount() - 1 && d < 0;
  if (past_first || past_last) d *= kEdgeResistance;
  drag_ = d;
  if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Cancelled) {
    dragging = false;
    drag_ = 0;
    if (swiping_) set_buttons_clickable(true);
    if (t.phase == engine::TouchPhase::Ended && !past_first && !past_last) {
      if (d <= -swipeDistance) NextPage();
      if (d >= swipeDistance) PreviousPage();
    }
  }
}

void LevelPages::update() {
  follow_finger();
  const engine::Vec3 p = object().local_position();
  const float goal = page_x(page) + drag_;
  float x = goal;
  if (!dragging) {
    // Eased glide: a fixed share of the way left each frame, then a snap.
    const float share = std::min(1.0f, glideRate * engine::time().unscaledDeltaTime);
    x = p.x + (goal - p.x) * share;
    if (std::fabs(goal - x) < kSnap) x = goal;
  }
  if (x != p.x) object().set_local_position({x, p.y, p.z});
}

}  // namespace game
