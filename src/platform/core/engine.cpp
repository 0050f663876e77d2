#include "platform/core/engine.hpp"

#include <algorithm>
#include <cassert>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;  // absorbs the rounding of summed frame times
}  // namespace

std::uint64_t RoutineClock::frame = 0;
double RoutineClock::game_time = 0;

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  RoutineClock::frame = 0;
  RoutineClock::game_time = 0;
  register_builtin_components();
  assets_ = std::make_unique<Assets>(config_.assets_root);
  default_audio_ = std::make_unique<RecordingAudio>();
  audio_ = default_audio_.get();
  build_list_ = std::make_shared<BuildList>();
  services_ = std::make_unique<Services>(config_.device_root, config_.package, config_.assets_root);
  scripts_.reserve(1024);
  start_queue_.reserve(1024);
  start_snapshot_.reserve(1024);
  routines_.reserve(256);
  timed_.reserve(256);
  destroy_queue_.reserve(64);
}

Engine::~Engine() {
  tearing_down_ = true;
  std::vector<SceneObject*> all = roots_;
  for (auto* r : all) teardown(*r);
  for (auto& slot : routines_)
    if (slot.handle) slot.handle.destroy();
  routines_.clear();
  for (auto* r : all) {
    detach_root(*r);
    delete r;
  }
  services_.reset();
  g_current = nullptr;
}

Engine& Engine::current() {
  assert(g_current && "no engine");
  return *g_current;
}
Engine* Engine::current_or_null() { return g_current; }

void Engine::set_audio(AudioBackend* backend) { audio_ = backend ? backend : default_audio_.get(); }

// --- frame loop ---------------------------------------------------------------

void Engine::step(float real_seconds) {
  const float dt = real_seconds < 0 ? config_.fixed_frame_seconds : real_seconds;
  ++time_.frameCount;
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += static_cast<double>(time_.deltaTime);
  // Exponential smoothing over roughly ten frames, seeded with the first frame.
  smooth_dt_ = time_.frameCount == 1 ? time_.deltaTime : smooth_dt_ + 0.1f * (time_.deltaTime - smooth_dt_);
  time_.smoothDeltaTime = smooth_dt_;
  RoutineClock::frame = time_.frameCount;
  RoutineClock::game_time = time_.time;

  input_.sample();
  services_->pump();
  for (auto& p : pumps_) p();
  run_starts();
  dispatch_pointer();
  run_updates();
  step_physics_and_animation(time_.deltaTime);
  audio_->update(time_.unscaledTime);
  run_routines();
  run_timed_calls();
  run_destroys();
  if (scene_change_pending_) apply_scene_change();
  if (lists_dirty_) compact();
}

void Engine::run_frames(int n) {
  for (int i = 0; i < n; ++i) step();
}

void Engine::run_starts() {
  if (start_queue_.empty()) return;
  start_snapshot_.swap(start_queue_);
  for (Script* s : start_snapshot_) {
    if (!s || s->destroyed_ || s->started_) continue;
    s->start_queued_ = false;
    if (!s->enable_sent_) continue;  // deactivated before its first frame: queued again on enable
    s->started_ = true;
    guarded(s, "start", [s] { s->start(); });
  }
  start_snapshot_.clear();
}

void Engine::dispatch_pointer() {
  if (input_.touch_count() == 0) return;
  const Touch t = input_.touch(0);
  auto for_scripts = [this](SceneObject& o, bool press) {
    const auto& comps = o.components();
    for (size_t i = 0; i < comps.size(); ++i) {
      auto* s = dynamic_cast<Script*>(comps[i].get());
      if (!s || !s->enable_sent_ || !s->started_) continue;
      if (press)
        guarded(s, "press", [s] { s->on_press(); });
      else
        guarded(s, "release", [s] { s->on_release(); });
    }
  };
  if (t.phase == TouchPhase::Began) {
    if (Camera* cam = main_camera()) {
      if (BoxCollider* c = collider_at(cam->screen_to_world(Vec3(t.position)).xy())) {
        pressed_object_ = &c->object();
        for_scripts(c->object(), true);
      }
    }
    pressed_button_ = button_at(t.position);
  } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
    if (SceneObject* o = pressed_object_.get()) {
      pressed_object_ = nullptr;
      for_scripts(*o, false);
    }
    if (UiButton* b = pressed_button_.get()) {
      pressed_button_ = nullptr;
      if (t.phase == TouchPhase::Ended && button_at(t.position) == b) b->click();
    }
  }
}

void Engine::run_updates() {
  const size_t n = scripts_.size();
  for (size_t i = 0; i < n; ++i) {
    Script* s = scripts_[i];
    if (!s || !s->enable_sent_ || !s->started_ || s->destroyed_) continue;
    guarded(s, "update", [s] { s->update(); });
  }
}

void Engine::step_physics_and_animation(float dt) {
  for (RigidBody* b : bodies_) {
    if (!b || !b->enabled() || b->isKinematic || !b->object().active_in_hierarchy()) continue;
    if (b->gravityScale > 0) b->velocity.y -= b->gravityScale * RigidBody::kGravity * dt;
    if (b->velocity.x != 0 || b->velocity.y != 0) {
      SceneObject& o = b->object();
      o.set_position(o.position() + Vec3(b->velocity * dt));
    }
  }
  for (Animator* a : animators_)
    if (a && a->enabled() && a->object().active_in_hierarchy()) a->step(dt);
  for (ParticleSystem* p : particles_)
    if (p && p->object().active_in_hierarchy()) p->step(dt);
}

void Engine::resume(RoutineSlot& slot) {
  slot.running = true;
  slot.handle.resume();
  slot.running = false;
  auto& promise = slot.handle.promise();
  if (promise.error) {
    Script* s = slot.owner.get();
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log().write("Exception in routine " + std::string(slot.name) + " of " +
                  (s && s->class_info() ? s->class_info()->name : std::string("script")) + " on " +
                  (s ? s->object().path() : std::string("?")) + ": " + e.what());
    } catch (...) {
      log().write("Exception in routine " + std::string(slot.name));
    }
    slot.dead = true;
  }
  if (slot.handle.done() || slot.dead) {
    slot.handle.destroy();
    slot.handle = {};
    slot.dead = true;
    lists_dirty_ = true;
  }
}

void Engine::run_routines() {
  const size_t n = routines_.size();
  const double now = time_.time + kTimeEpsilon;
  for (size_t i = 0; i < n; ++i) {
    RoutineSlot& slot = routines_[i];
    if (slot.dead || !slot.handle) continue;
    const WaitCondition& w = slot.handle.promise().wait;
    if (time_.frameCount <= w.after_frame) continue;
    bool ready = true;
    if (w.kind == WaitCondition::Kind::Seconds) ready = now >= w.until_time;
    else if (w.kind == WaitCondition::Kind::Until) ready = w.ready(w.subject);
    if (!ready) continue;
    resume(routines_[i]);  // the vector may grow inside: index again
  }
}

void Engine::run_timed_calls() {
  if (timed_.empty()) return;
  const double now = time_.time + kTimeEpsilon;
  timed_due_.clear();
  for (auto& t : timed_) {
    if (t.method && t.after_frame < time_.frameCount && now >= t.due) {
      timed_due_.push_back(t);
      t.method = nullptr;  // consumed
    }
  }
  std::erase_if(timed_, [](const TimedCall& t) { return t.method == nullptr; });
  std::stable_sort(timed_due_.begin(), timed_due_.end(),
                   [](const TimedCall& a, const TimedCall& b) { return a.due < b.due; });
  for (auto& t : timed_due_) {
    Script* s = t.script.get();
    if (!s || s->destroyed_) continue;
    const MethodInfo* m = t.method;
    guarded(s, m->name, [s, m] { m->call(s, {}); });
  }
  timed_due_.clear();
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
  std::vector<SceneObject*> batch;
  batch.swap(destroy_queue_);
  // Drop objects whose ancestor is in the batch too: destroying the ancestor covers them.
  std::vector<SceneObject*> tops;
  for (SceneObject* o : batch) {
    bool covered = false;
    for (SceneObject* p = o->parent(); p && !covered; p = p->parent()) covered = p->destroy_pending_;
    if (!covered) tops.push_back(o);
  }
  for (SceneObject* o : tops) teardown(*o);
  for (SceneObject* o : tops) destroy_now(*o);
}

// --- lifecycle dispatch -------------------------------------------------------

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

void Engine::propagate_active(SceneObject& o, bool parent_active) {
  const bool now = parent_active && o.active_self_;
  if (now == o.active_in_hierarchy_) return;
  o.active_in_hierarchy_ = now;
  const auto& comps = o.components_;
  if (now) {
    for (size_t i = 0; i < comps.size(); ++i) {
      auto* s = dynamic_cast<Script*>(comps[i].get());
      if (!s || s->destroyed_) continue;
      if (!s->awoken_) {
        s->awoken_ = true;
        guarded(s, "awake", [s] { s->awake(); });
      }
      if (s->enabled() && o.active_in_hierarchy_ && !s->enable_sent_) send_enable(*s);
    }
    for (auto& c : comps)
      if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && a->playOnAwake && a->enabled()) a->play();
      else if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && p->playOnAwake) p->play();
  } else {
    for (size_t i = 0; i < comps.size(); ++i) {
      auto* s = dynamic_cast<Script*>(comps[i].get());
      if (s && s->enable_sent_) send_disable(*s);
    }
    kill_routines_of_object(o);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) propagate_active(*o.children_[i], o.active_in_hierarchy_);
}

void Engine::on_set_active(SceneObject& o, bool on) {
  if (o.active_self_ == on) return;
  o.active_self_ = on;
  if (!o.in_scene_ || o.destroy_pending_ || tearing_down_) return;
  propagate_active(o, o.parent_ ? o.parent_->active_in_hierarchy_ : true);
}

void Engine::on_script_enabled(Script& s, bool on) {
  SceneObject& o = s.object();
  if (!o.in_scene_ || !o.active_in_hierarchy_ || s.destroyed_) return;
  if (on && !s.enable_sent_) send_enable(s);
  if (!on && s.enable_sent_) send_disable(s);
}

void Engine::activate_new(SceneObject& root) {
  struct Mark {
    static void run(SceneObject& o) {
      o.in_scene_ = true;
      o.active_in_hierarchy_ = false;
      for (auto* c : o.children_) run(*c);
    }
  };
  Mark::run(root);
  propagate_active(root, root.parent_ ? root.parent_->active_in_hierarchy_ : true);
}

void Engine::on_component_added(Component& c) {
  if (auto* s = dynamic_cast<Script*>(&c)) {
    scripts_.push_back(s);
    SceneObject& o = c.object();
    if (o.in_scene_ && o.active_in_hierarchy_) {
      s->awoken_ = true;
      guarded(s, "awake", [s] { s->awake(); });
      if (s->enabled() && o.active_in_hierarchy_) send_enable(*s);
    }
  } else if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
    colliders_.push_back(b);
  } else if (auto* cv = dynamic_cast<Canvas*>(&c)) {
    canvases_.push_back(cv);
  } else if (auto* a = dynamic_cast<Animator*>(&c)) {
    animators_.push_back(a);
  } else if (auto* p = dynamic_cast<ParticleSystem*>(&c)) {
    particles_.push_back(p);
  } else if (auto* r = dynamic_cast<RigidBody*>(&c)) {
    bodies_.push_back(r);
  }
}

void Engine::on_component_removing(Component& c) {
  c.dead_ = true;
  lists_dirty_ = true;
  if (auto* a = dynamic_cast<AudioSource*>(&c)) audio_->forget(*a);
}

void Engine::compact() {
  lists_dirty_ = false;
  auto dead = [](auto* p) { return p == nullptr || p->dead_; };
  std::erase_if(scripts_, dead);
  std::erase_if(start_queue_, dead);
  std::erase_if(colliders_, dead);
  std::erase_if(canvases_, dead);
  std::erase_if(animators_, dead);
  std::erase_if(particles_, dead);
  std::erase_if(bodies_, dead);
  std::erase_if(routines_, [](const RoutineSlot& r) { return r.dead && !r.running; });
}

void Engine::teardown(SceneObject& o) {
  // Disable what is live, then destroy; parents before children.
  if (o.active_in_hierarchy_) {
    for (auto& c : o.components_)
      if (auto* s = dynamic_cast<Script*>(c.get()); s && s->enable_sent_) send_disable(*s);
  }
  kill_routines_of_object(o);
  for (auto& c : o.components_) {
    if (auto* s = dynamic_cast<Script*>(c.get()); s && !s->destroyed_) {
      s->destroyed_ = true;
      if (s->awoken_) guarded(s, "destroy", [s] { s->on_destroy(); });
    }
  }
  o.active_in_hierarchy_ = false;
  o.destroy_pending_ = true;
  for (size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
}

void Engine::destroy_now(SceneObject& o) {
  // Routines started by on_destroy calls must not outlive their objects either.
  struct Walk {
    static void run(Engine& e, SceneObject& x) {
      e.kill_routines_of_object(x);
      for (auto& c : x.components_) e.on_component_removing(*c);
      for (auto* ch : x.children_) run(e, *ch);
    }
  };
  Walk::run(*this, o);
  if (pressed_object_.get() == &o) pressed_object_ = nullptr;
  if (o.parent_) {
    auto& sib = o.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
    o.parent_ = nullptr;
  } else {
    detach_root(o);
  }
  compact();
  delete &o;
}

void Engine::kill_routines_of_object(const SceneObject& o) {
  for (auto& slot : routines_) {
    if (slot.dead) continue;
    Script* s = slot.owner.get();
    if (s && &s->object() != &o) continue;
    slot.dead = true;
    lists_dirty_ = true;
    if (!slot.running && slot.handle) {
      slot.handle.destroy();
      slot.handle = {};
    }
  }
}

// --- scripts ------------------------------------------------------------------

void Engine::invoke_later(Script& s, std::string_view method, float seconds) {
  const MethodInfo* m = s.class_info() ? s.class_info()->method(method) : nullptr;
  if (!m || !m->params.empty()) {
    log().write("Trying to invoke method " + (s.class_info() ? s.class_info()->name : std::string("?")) +
                "." + std::string(method) + " couldn't be called.");
    return;
  }
  timed_.push_back({Ref<Script>(&s), m, time_.time + static_cast<double>(seconds), time_.frameCount});
}

void Engine::cancel_invokes(const Script& s, std::string_view method) {
  for (auto& t : timed_)
    if (t.script.get() == &s && (method.empty() || t.method->name == method)) t.method = nullptr;
  std::erase_if(timed_, [](const TimedCall& t) { return t.method == nullptr; });
}

bool Engine::is_invoking(const Script& s, std::string_view method) const {
  return std::any_of(timed_.begin(), timed_.end(), [&](const TimedCall& t) {
    return t.method && t.script.get() == &s && (method.empty() || t.method->name == method);
  });
}

bool Engine::start_routine(Script& s, Routine r, const char* name) {
  if (!r) return false;
  if (!s.object().active_in_hierarchy() || s.destroyed_) {
    log().write("Coroutine '" + std::string(name) + "' couldn't be started because the game object '" +
                s.object().name + "' is inactive!");
    return false;  // r's destructor frees the frame
  }
  routines_.push_back({r.release(), Ref<Script>(&s), name});
  resume(routines_.back());
  return true;
}

void Engine::stop_routines(const Script& s) {
  for (auto& slot : routines_) {
    if (slot.dead || slot.owner.get() != &s) continue;
    slot.dead = true;
    lists_dirty_ = true;
    if (!slot.running && slot.handle) {
      slot.handle.destroy();
      slot.handle = {};
    }
  }
}

size_t Engine::running_routines() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const RoutineSlot& r) { return !r.dead; }));
}

void Engine::log_exception(const Component* c, std::string_view call, const char* what) {
  std::string who = c && c->class_info() ? c->class_info()->name : std::string("component");
  std::string where = c ? c->object().path() : std::string("?");
  log().write("Exception in " + who + "." + std::string(call) + " on " + where + ": " + what);
}

void Engine::call_bound(const BoundCall& call) {
  SceneObject* target = call.target.get();
  if (!target || !call.method || !call.cls) {
    log().write("Button call on a missing object: " + call.describe());
    return;
  }
  void* self = call.cls->find ? call.cls->find(*target) : nullptr;
  if (!self && !call.method->is_static) {
    log().write("Button call target has no " + call.cls->name + ": " + call.describe());
    return;
  }
  Component* as_component = call.cls->name == "SceneObject" ? nullptr : static_cast<Component*>(self);
  guarded(as_component, call.method->name, [&] { call.method->call(self, call.args); });
}

// --- objects and scenes -------------------------------------------------------

SceneObject& Engine::create_object(std::string name, SceneObject* parent) {
  auto* o = new SceneObject(*this, std::move(name));
  if (parent) {
    o->set_parent(parent);
  } else {
    attach_root(*o);
  }
  activate_new(*o);
  return *o;
}

void Engine::attach_root(SceneObject& o) { roots_.push_back(&o); }

void Engine::detach_root(SceneObject& o) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
}

void Engine::destroy(SceneObject& o, float delay) {
  if (o.destroy_pending_) return;
  if (delay > 0) {
    delayed_destroys_.push_back({Ref<SceneObject>(&o), time_.time + static_cast<double>(delay)});
    return;
  }
  o.destroy_pending_ = true;
  destroy_queue_.push_back(&o);
}

void Engine::keep_across_scenes(SceneObject& o) {
  SceneObject* r = &o;
  while (r->parent_) r = r->parent_;
  r->survive_ = true;
}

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
  for (auto* r : roots_)
    if (auto* f = Walk::run(*r, name)) return f;
  return nullptr;
}

SceneObject* Engine::find_path(std::string_view path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  const std::vector<SceneObject*>* level = &roots_;
  SceneObject* found = nullptr;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    found = nullptr;
    for (auto* o : *level)
      if (o->name == part && !o->destroy_pending_) {
        found = o;
        break;
      }
    if (!found) return nullptr;
    level = &found->children_;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return found;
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
  for (auto* r : roots_) Walk::run(*r, tag, out);
  return out;
}

Camera* Engine::main_camera() const {
  Camera* first = nullptr;
  struct Walk {
    static Camera* run(SceneObject& o, Camera*& first) {
      if (!o.active_in_hierarchy_) return nullptr;
      if (auto* c = o.get<Camera>(); c && c->enabled()) {
        if (o.tag == "MainCamera") return c;
        if (!first) first = c;
      }
      for (auto* ch : o.children_)
        if (auto* f = run(*ch, first)) return f;
      return nullptr;
    }
  };
  for (auto* r : roots_)
    if (auto* f = Walk::run(*r, first)) return f;
  return first;
}

int Engine::sorting_layer_index(std::string_view name) const {
  const auto& layers = build_list_->sorting_layers;
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return 0;
}

BoxCollider* Engine::collider_at(Vec2 p) const {
  BoxCollider* best = nullptr;
  DrawKey best_key;
  for (BoxCollider* c : colliders_) {
    if (!c || c->dead_ || !c->enabled() || !c->object().active_in_hierarchy()) continue;
    if (!c->bounds().contains(p)) continue;
    DrawKey k;
    if (auto* r = c->object().get<SpriteRenderer>()) {
      k.layer = r->layer_index();
      k.order = r->sortingOrder;
    }
    k.z = c->object().position().z;
    const bool better = !best || k.layer > best_key.layer ||
                        (k.layer == best_key.layer &&
                         (k.order > best_key.order || (k.order == best_key.order && k.z < best_key.z)));
    if (better) {
      best = c;
      best_key = k;
    }
  }
  return best;
}

UiButton* Engine::button_at(Vec2 screen) const {
  // Canvases top first; inside a canvas the last drawn (deepest, latest sibling) wins.
  std::vector<Canvas*> order(canvases_.begin(), canvases_.end());
  std::stable_sort(order.begin(), order.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
  for (Canvas* cv : order) {
    if (!cv || cv->dead_ || !cv->enabled() || !cv->object().active_in_hierarchy()) continue;
    UiButton* hit = nullptr;
    struct Walk {
      static void run(const Canvas& cv, SceneObject& o, Vec2 p, UiButton*& hit) {
        if (!o.active_in_hierarchy()) return;
        if (auto* b = o.get<UiButton>(); b && b->enabled() && cv.screen_rect_of(o).contains(p)) hit = b;
        for (auto* ch : o.children()) run(cv, *ch, p, hit);
      }
    };
    for (auto* ch : cv->object().children()) Walk::run(*cv, *ch, screen, hit);
    if (hit) return hit;
  }
  return nullptr;
}

}  // namespace engine
