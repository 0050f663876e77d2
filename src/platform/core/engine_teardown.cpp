// Ending objects: queued and delayed destroys, and the two-pass teardown
// of a batch (disable everything, then destroy everything).
#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/engine_internal.hpp"

namespace engine {

using detail::as_kind;
using detail::kTimeEpsilon;

void Engine::destroy(SceneObject& o, float delay) {
  if (o.destroy_pending_) return;
  if (delay > 0) {
    delayed_destroys_.push_back({Ref<SceneObject>(&o), time_.time + static_cast<double>(delay)});
    return;
  }
  o.destroy_pending_ = true;
  destroy_queue_.push_back(Ref<SceneObject>(&o));
}

void Engine::run_destroys() {
  if (!delayed_destroys_.empty()) {
    const double now = time_.time + kTimeEpsilon;
    for (auto& d : delayed_destroys_) {
      if (d.due <= now) {
        if (SceneObject* o = d.object.get()) destroy(*o);
        d.object = nullptr;
      }
    }
    std::erase_if(delayed_destroys_, [](const DelayedDestroy& d) { return !d.object; });
  }
  if (destroy_queue_.empty()) return;
  // Calls made while this batch is torn down may queue more: those go next
  // frame. The queue holds handles: an object queued by an on_destroy call
  // may be freed with its ancestor before its turn comes.
  destroy_batch_.clear();
  for (const Ref<SceneObject>& r : destroy_queue_) {
    SceneObject* o = r.get();
    if (!o) continue;
    // An object whose ancestor is in the batch goes with the ancestor.
    bool covered = false;
    for (SceneObject* p = o->parent(); p && !covered; p = p->parent())
      covered = p->destroy_pending_;
    if (!covered) destroy_batch_.push_back(o);
  }
  destroy_queue_.clear();
  destroy_batch(destroy_batch_);
  destroy_batch_.clear();
}

void Engine::destroy_batch(const std::vector<SceneObject*>& tops) {
  for (SceneObject* o : tops) teardown_disable(*o);
  retire_routines_of_retiring();  // one pass for the whole batch
  for (SceneObject* o : tops) teardown_destroy(*o);
  struct Mark {
    static void run(Engine& e, SceneObject& x, bool& was_moved) {
      for (auto& c : x.components_) e.on_component_removing(*c);
      was_moved = was_moved || x.moved_;
      x.moved_ = false;  // taken off the moved list below, before it is freed
      for (auto* ch : x.children_) run(e, *ch, was_moved);
    }
  };
  bool was_moved = false;
  for (SceneObject* o : tops) {
    Mark::run(*this, *o, was_moved);
    o->doomed_ = true;
  }
  if (was_moved) std::erase_if(moved_, [](const SceneObject* o) { return !o->moved_; });
  // Routines started by on_destroy calls must not outlive their objects either.
  retire_routines_of_retiring();
  compact();  // the lists drop the components before they are freed
  std::erase_if(roots_, [](SceneObject* r) { return r->doomed_; });
  for (SceneObject* o : tops) {
    if (SceneObject* p = o->parent_) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
      o->parent_ = nullptr;
    }
    delete o;
  }
}

// Ending objects goes in two passes over the whole batch: first everything
// is deactivated (disable calls, routines stopped), then destroyed, each pass
// parents before children. So a script's on_destroy finds every object of
// the batch already inactive, and none destroyed before it was disabled.
void Engine::teardown_disable(SceneObject& o) {
  if (o.active_in_hierarchy_) {
    const auto& comps = o.components_;
    for (size_t i = 0; i < comps.size(); ++i)
      if (auto* s = as_kind<Script>(comps[i].get()); s && s->enable_sent_) send_disable(*s);
  }
  o.retiring_ = true;  // its routines end in the batch's pass over them
  o.active_in_hierarchy_ = false;
  o.destroy_pending_ = true;
  for (size_t i = 0; i < o.children_.size(); ++i) teardown_disable(*o.children_[i]);
}

void Engine::teardown_destroy(SceneObject& o) {
  const auto& comps = o.components_;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (auto* s = as_kind<Script>(comps[i].get()); s && !s->destroyed_) {
      s->destroyed_ = true;
      if (s->awoken_) guarded(s, "destroy", [s] { s->on_destroy(); });
    }
  }
  for (size_t i = 0; i < o.children_.size(); ++i) teardown_destroy(*o.children_[i]);
}

// Ends every routine whose owner's object is being torn down: one pass over
// the routines for a whole batch (a pass per object would be quadratic).
void Engine::retire_routines_of_retiring() {
  for (auto& slot : routines_) {
    if (slot.dead) continue;
    Script* s = slot.owner.get();
    if (s && s->object().retiring_) retire(slot);
  }
}

}  // namespace engine
