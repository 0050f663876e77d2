// Queries over the world: find by name, path and tag, the main camera, the
// collider and the UI button under a point.
#include <algorithm>

#include "platform/core/engine.hpp"

namespace engine {

SceneObject* Engine::find(std::string_view name) const {
  struct Walk {
    static SceneObject* run(SceneObject& o, std::string_view n) {
      if (!o.active_in_hierarchy_ || o.destroy_pending_) return nullptr;
      if (o.name == n) return &o;
      for (auto* c : o.children_)
        if (auto* f = run(*c, n)) return f;
      return nullptr;
    }
  };
  // The current scene's roots first, then the survivors' (docs/lifecycle.md).
  for (const bool survivors : {false, true})
    for (auto* r : roots_)
      if (r->survive_ == survivors)
        if (auto* f = Walk::run(*r, name)) return f;
  return nullptr;
}

namespace {
// Depth first in sibling order: "/A/B" is the first B under any A, so a
// first A without a B does not hide a later one.
// At the top level only the roots with survive == `survivors` are looked at.
SceneObject* walk_path(const std::vector<SceneObject*>& level, std::string_view path,
                       int survivors = -1) {
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  for (SceneObject* o : level) {
    if (o->name != part || o->destroyed()) continue;
    if (survivors >= 0 && o->surviving() != (survivors == 1)) continue;
    if (slash == std::string_view::npos) return o;
    if (SceneObject* f = walk_path(o->children(), path.substr(slash + 1))) return f;
  }
  return nullptr;
}
}  // namespace

SceneObject* Engine::find_path(std::string_view path) const {
  if (path.size() < 2 || path[0] != '/') return nullptr;
  if (SceneObject* f = walk_path(roots_, path.substr(1), 0)) return f;
  return walk_path(roots_, path.substr(1), 1);
}

std::vector<SceneObject*> Engine::find_with_tag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  struct Walk {
    static void run(SceneObject& o, std::string_view t, std::vector<SceneObject*>& out) {
      if (!o.active_in_hierarchy_) return;
      if (o.tag == t) out.push_back(&o);
      for (auto* c : o.children_) run(*c, t, out);
    }
  };
  for (const bool survivors : {false, true})
    for (auto* r : roots_)
      if (r->survive_ == survivors) Walk::run(*r, tag, out);
  return out;
}

// The enabled camera tagged "MainCamera" on an active object, else the first
// enabled active camera. Cameras are few: a scan of their list, not of the
// scene (the pointer queries ask for it several times a frame).
Camera* Engine::main_camera() const {
  Camera* tagged = nullptr;
  Camera* any = nullptr;
  int tagged_count = 0;
  for (Camera* c : cameras_) {
    if (c->dead_ || !c->enabled() || !c->object().active_in_hierarchy()) continue;
    if (!any) any = c;
    if (c->object().tag == "MainCamera") {
      if (!tagged) tagged = c;
      ++tagged_count;
    }
  }
  if (tagged_count > 1) {
    // Several: the first in scene order (the current scene before the survivors).
    auto root_index = [this](const Camera* c) {
      const SceneObject* r = &c->object();
      while (r->parent()) r = r->parent();
      const auto index = std::find(roots_.begin(), roots_.end(), r) - roots_.begin();
      return index + (r->surviving() ? static_cast<std::ptrdiff_t>(roots_.size()) : 0);
    };
    for (Camera* c : cameras_)
      if (!c->dead_ && c->enabled() && c->object().active_in_hierarchy() &&
          c->object().tag == "MainCamera" && root_index(c) < root_index(tagged))
        tagged = c;
  }
  return tagged ? tagged : any;
}

int Engine::sorting_layer_index(std::string_view name) const {
  return build_list_ ? build_list_->sorting_layer_index(name) : 0;
}

void Engine::refresh_collider_grid() const {
  if (collider_grid_.wants_rebuild()) {
    for (SceneObject* o : moved_) o->moved_ = false;
    moved_.clear();
    collider_grid_.rebuild();
    return;
  }
  // A move changes the world bounds of every collider below the object.
  struct Place {
    static void run(ColliderGrid& grid, const SceneObject& o) {
      for (const auto& c : o.components_)
        if (auto* b = c->as<BoxCollider>()) grid.place(*b);
      for (const SceneObject* ch : o.children_) run(grid, *ch);
    }
  };
  for (SceneObject* o : moved_) {
    o->moved_ = false;
    Place::run(collider_grid_, *o);
  }
  moved_.clear();
}

BoxCollider* Engine::collider_at(Vec2 p) const {
  refresh_collider_grid();
  collider_hits_.clear();
  collider_grid_.for_each_candidate(p, [this, p](BoxCollider& c, std::uint64_t order) {
    if (c.dead_ || !c.enabled() || !c.object().active_in_hierarchy()) return;
    if (c.bounds().contains(p)) collider_hits_.push_back({order, &c});
  });
  // The hits in the order the colliders were added: the order a scan of
  // every collider meets them in, so equal keys go to the same one.
  std::sort(collider_hits_.begin(), collider_hits_.end(),
            [](const ColliderHit& a, const ColliderHit& b) { return a.order < b.order; });
  BoxCollider* best = nullptr;
  DrawKey best_key;
  for (const ColliderHit& hit : collider_hits_) {
    BoxCollider* c = hit.collider;
    const DrawKey k = c->draw_key();
    if (!best || k.over(best_key)) {
      best = c;
      best_key = k;
    }
  }
  return best;
}

UiButton* Engine::button_at(Vec2 screen) const {
  // Canvases top first (higher sorting order; equal orders in the order they
  // came); inside a canvas the last drawn (deepest, latest sibling) wins. The
  // order is kept in a member so that a tap allocates nothing.
  canvas_order_.assign(canvases_.begin(), canvases_.end());
  for (size_t i = 1; i < canvas_order_.size(); ++i)
    for (size_t j = i; j > 0 && canvas_order_[j]->sortingOrder > canvas_order_[j - 1]->sortingOrder;
         --j)
      std::swap(canvas_order_[j], canvas_order_[j - 1]);
  for (Canvas* cv : canvas_order_) {
    if (!cv || cv->dead_ || !cv->enabled() || !cv->object().active_in_hierarchy()) continue;
    UiButton* hit = nullptr;
    struct Walk {
      static void run(const Canvas& cv, SceneObject& o, Vec2 p, UiButton*& hit) {
        if (!o.active_in_hierarchy()) return;
        if (auto* b = o.get<UiButton>(); b && b->enabled() && b->tap_rect(cv).contains(p)) hit = b;
        for (auto* ch : o.children()) run(cv, *ch, p, hit);
      }
    };
    for (auto* ch : cv->object().children()) Walk::run(*cv, *ch, screen, hit);
    if (hit) return hit;
  }
  return nullptr;
}

}  // namespace engine
