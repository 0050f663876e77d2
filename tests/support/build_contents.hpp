#pragma once
// For tests that walk a whole scene: builds the contents that a scene leaves
// for later (an object's "contents", docs/scene_format.md) as if each such
// object had been shown once, so that the walk sees every level of the level
// scene and not only the one on show.
#include <vector>

#include "platform/api.hpp"

namespace testsupport {

inline void build_all_contents(engine::SceneObject& o) {
  if (o.pending_contents()) {
    // Shown with every hidden ancestor, then hidden again as the scene had it.
    std::vector<engine::SceneObject*> hidden;
    for (engine::SceneObject* a = &o; a; a = a->parent())
      if (!a->active_self()) hidden.push_back(a);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) (*it)->set_active(true);
    for (engine::SceneObject* a : hidden) a->set_active(false);
  }
  for (engine::SceneObject* child : std::vector<engine::SceneObject*>(o.children()))
    build_all_contents(*child);
}

}  // namespace testsupport
