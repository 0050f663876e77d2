// Activation: awake, enable and disable as objects and scripts switch on
// and off, and the engine's per-kind component lists.
#include <utility>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/engine_internal.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"

namespace engine {

using detail::as_kind;

void Engine::send_enable(Script& s) {
  s.enable_sent_ = true;
  guarded(&s, "enable", [&s] { s.on_enable(); });
  if (!s.started_ && !s.start_queued_ && !s.destroyed_) {
    s.start_queued_ = true;
    start_queue_.push_back(&s);
  }
}

void Engine::send_disable(Script& s) {
  s.enable_sent_ = false;
  guarded(&s, "disable", [&s] { s.on_disable(); });
}

// Awake (once) and enable to the object's scripts in component order, then
// its play-on-awake sources and particles. An awake or enable call may
// deactivate the object (or destroy it during a scene change); the rest of
// its scripts then wait for the next activation, and false is returned.
bool Engine::wake_components(SceneObject& o) {
  const auto& comps = o.components_;
  for (size_t i = 0; i < comps.size() && o.active_in_hierarchy_; ++i) {
    auto* s = as_kind<Script>(comps[i].get());
    if (!s || s->destroyed_) continue;
    if (!s->awoken_) {
      s->awoken_ = true;
      guarded(s, "awake", [s] { s->awake(); });
    }
    if (s->enabled() && o.active_in_hierarchy_ && !s->enable_sent_) send_enable(*s);
  }
  if (!o.active_in_hierarchy_) return false;
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (auto* a = as_kind<AudioSource>(c); a && a->playOnAwake && a->enabled())
      a->play();
    else if (auto* p = as_kind<ParticleSystem>(c); p && p->playOnAwake)
      p->play();
  }
  return true;
}

void Engine::propagate_active(SceneObject& o, bool parent_active) {
  const bool now = parent_active && o.active_self_;
  if (now == o.active_in_hierarchy_) return;
  o.active_in_hierarchy_ = now;
  const auto& comps = o.components_;
  if (now) {
    if (o.contents_) fill_contents(o);
    if (!wake_components(o)) return;
  } else {
    for (size_t i = 0; i < comps.size(); ++i) {
      auto* s = as_kind<Script>(comps[i].get());
      if (s && s->enable_sent_) send_disable(*s);
    }
    kill_routines_of_object(o);
    // A source on an inactive object is silent.
    for (size_t i = 0; i < comps.size(); ++i)
      if (auto* a = as_kind<AudioSource>(comps[i].get()); a && audio_->is_playing(*a))
        audio_->stop(*a);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) {
    if (o.active_in_hierarchy_ != now)
      return;  // a call above changed it again: that pass went down
    propagate_active(*o.children_[i], now);
  }
}

void Engine::on_set_active(SceneObject& o, bool on) {
  if (o.active_self_ == on) return;
  o.active_self_ = on;
  if (!o.in_scene_ || o.destroy_pending_ || tearing_down_) return;
  propagate_active(o, o.parent_ ? o.parent_->active_in_hierarchy_ : true);
}

void Engine::on_reparented(SceneObject& o) {
  if (o.destroy_pending_ || tearing_down_) return;
  propagate_active(o, o.parent_ ? o.parent_->active_in_hierarchy_ : true);
}

void Engine::on_script_enabled(Script& s, bool on) {
  SceneObject& o = s.object();
  if (!o.in_scene_ || !o.active_in_hierarchy_ || s.destroyed_) return;
  if (on && !s.enable_sent_) send_enable(s);
  if (!on && s.enable_sent_) send_disable(s);
}

void Engine::activate_new(SceneObject& root) {
  SceneObject* one = &root;
  activate_new(std::span<SceneObject* const>(&one, 1));
}

// First the whole batch gets its active state, then the calls go out: so
// find, paths and active_in_hierarchy asked from an awake or enable already
// see every object of the batch (later roots and the caller's own children).
void Engine::activate_new(std::span<SceneObject* const> roots) {
  struct Preset {
    Engine& engine;
    void run(SceneObject& o, bool parent_active) {
      o.in_scene_ = true;
      o.active_in_hierarchy_ = parent_active && o.active_self_;
      if (o.active_in_hierarchy_ && o.contents_) engine.fill_contents(o);
      for (auto* c : o.children_) run(*c, o.active_in_hierarchy_);
    }
  };
  for (SceneObject* r : roots) {
    Preset{*this}.run(*r, r->parent_ ? r->parent_->active_in_hierarchy_ : true);
    r->bounds_changed();  // its colliders go into the point query's grid
  }
  for (SceneObject* r : roots) wake_tree(*r);
}

void Engine::fill_contents(SceneObject& slot) {
  const std::shared_ptr<const std::string> file = std::exchange(slot.contents_, nullptr);
  std::string err;
  const std::vector<SceneObject*> made = build_contents(*file, slot, err);
  if (!err.empty()) log().write(slot.path() + ": contents not built: " + err);
  struct InWorld {
    static void mark(SceneObject& o) {
      o.in_scene_ = true;
      o.active_in_hierarchy_ = false;  // the activation going down wakes them
      for (auto* c : o.children_) mark(*c);
    }
  };
  for (SceneObject* c : made) {
    c->set_parent(&slot);
    InWorld::mark(*c);
    c->bounds_changed();  // its colliders go into the point query's grid
  }
}

// Parents first; a call that switched an object off (or on, which already
// woke its subtree) ends this pass below it.
void Engine::wake_tree(SceneObject& o) {
  if (!o.active_in_hierarchy_ || o.destroy_pending_) return;
  if (!wake_components(o)) return;
  for (size_t i = 0; i < o.children_.size() && o.active_in_hierarchy_; ++i)
    wake_tree(*o.children_[i]);
}

void Engine::on_component_added(Component& c) {
  if (auto* s = as_kind<Script>(&c)) {
    // Only scripts with an update() of their own are called each frame.
    if (!c.class_info() || c.class_info()->updates) scripts_.push_back(s);
    SceneObject& o = c.object();
    if (o.in_scene_ && o.active_in_hierarchy_) {
      s->awoken_ = true;
      guarded(s, "awake", [s] { s->awake(); });
      if (s->enabled() && o.active_in_hierarchy_) send_enable(*s);
    }
  } else if (auto* b = as_kind<BoxCollider>(&c)) {
    colliders_.push_back(b);
    collider_grid_.add(*b);
    c.object().bounds_changed();
  } else if (auto* cv = as_kind<Canvas>(&c)) {
    canvases_.push_back(cv);
  } else if (auto* cam = as_kind<Camera>(&c)) {
    cameras_.push_back(cam);
  } else if (auto* a = as_kind<Animator>(&c)) {
    animators_.push_back(a);
  } else if (auto* p = as_kind<ParticleSystem>(&c)) {
    particles_.push_back(p);
  } else if (auto* r = as_kind<RigidBody>(&c)) {
    bodies_.push_back(r);
  }
}

void Engine::on_component_removing(Component& c) {
  c.dead_ = true;
  lists_dirty_ = true;
  if (auto* a = as_kind<AudioSource>(&c)) audio_->forget(*a);
}

void Engine::note_moved(SceneObject& o) {
  if (tearing_down_) return;
  o.moved_ = true;
  moved_.push_back(&o);
}

void Engine::forget_moved(SceneObject& o) {
  o.moved_ = false;
  std::erase(moved_, &o);
}

void Engine::compact() {
  lists_dirty_ = false;
  auto dead = [](auto* p) { return p == nullptr || p->dead_; };
  std::erase_if(scripts_, dead);
  std::erase_if(start_queue_, dead);
  std::erase_if(colliders_, [this](BoxCollider* c) {
    if (c && !c->dead_) return false;
    if (c) collider_grid_.remove(*c);
    return true;
  });
  std::erase_if(canvases_, dead);
  std::erase_if(cameras_, dead);
  std::erase_if(animators_, dead);
  std::erase_if(particles_, dead);
  std::erase_if(bodies_, dead);
  if (resuming_ == 0)
    std::erase_if(routines_, [](const RoutineSlot& r) { return r.dead && !r.running; });
}

}  // namespace engine
