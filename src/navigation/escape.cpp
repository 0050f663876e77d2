/*
 * Flips the dialog on the back key; one hidden by an inactive parent counts as closed.
 */
#include "navigation/escape.hpp"

namespace game {

void escape::update() {
  if (!engine::input().key_down(engine::Key::Back)) return;
  dialouge->set_active(!dialouge->active_in_hierarchy());
}

void escape::describe(engine::ClassBuilder<escape>& c) { c.field("dialouge", &escape::dialouge); }

}  // namespace game
