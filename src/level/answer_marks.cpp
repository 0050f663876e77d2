/*
 * Finds world points for answer marks, under the pointer or at the middle of a UI element, and
 * places a mark there that is removed after a given time.
 */
#include "level/answer_marks.hpp"

namespace game::level {

namespace {
engine::Camera& main_camera() {
  return *engine::Ref<engine::Camera>(engine::world().main_camera());
}

const engine::Canvas* canvas_of(const engine::SceneObject& o) {
  for (const engine::SceneObject* at = &o; at; at = at->parent())
    if (auto* c = at->get<engine::Canvas>()) return c;
  return nullptr;
}
}  // namespace

engine::Vec3 world_under_pointer() {
  const engine::Vec2 pointer = engine::input().pointer_position();
  return main_camera().screen_to_world({pointer.x, pointer.y, 0});
}

engine::Vec3 world_at_ui(const engine::SceneObject& ui) {
  const engine::Canvas* canvas = canvas_of(ui);
  // Without a canvas there is no screen rectangle to measure, so the pointer's position stands in.
  if (!canvas) return world_under_pointer();
  const engine::Rect r = canvas->screen_rect_of(ui);
  // The centre is used: a rectangle at x 100 with width 40 gives 120.
  return main_camera().screen_to_world({r.x + r.w / 2, r.y + r.h / 2, 0});
}

void place_mark(const engine::TemplateRef& prefeb, engine::Vec3 at, float seconds) {
  engine::SceneObject* mark = engine::world().instantiate(prefeb, at, 0);
  if (!mark) return;  // the engine logged the missing template
  // Whatever depth `at` carries, the mark ends up at z 0.
  mark->set_position({at.x, at.y, 0});
  engine::world().destroy(*mark, seconds);
}

}  // namespace game::level
