#pragma once
// Where an answer's tick or cross shows: under the finger for a piece of the
// picture, on the button itself for an answer button.
#include "platform/api.hpp"

namespace game::level {

// The world point under the pointer, as the main camera sees it.
engine::Vec3 world_under_pointer();
// The world point at the centre of UI object `ui` on screen; the pointer's
// point when `ui` lies on no canvas.
engine::Vec3 world_at_ui(const engine::SceneObject& ui);
// Copies the mark `prefeb` to `at` (z 0) and takes it away `seconds` later.
void place_mark(const engine::TemplateRef& prefeb, engine::Vec3 at, float seconds);

}  // namespace game::level
