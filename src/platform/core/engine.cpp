#include "platform/core/engine.hpp"

#include <algorithm>
#include <cassert>

#include "platform/audio/audio_backend.hpp"
#include "platform/headless/recording_audio.hpp"  // TODO(layering): the default speaker
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {
Engine* g_current = nullptr;

template <class T>
T* as_kind(Component* c) {
  return c ? c->as<T>() : nullptr;
}
template <class T>
T* as_kind(Component& c) {
  return c.as<T>();
}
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
  timed_due_.reserve(256);
  destroy_queue_.reserve(64);
  destroy_batch_.reserve(64);
  canvas_order_.reserve(16);
}

Engine::~Engine() {
  tearing_down_ = true;
  std::vector<SceneObject*> all = roots_;
  for (auto* r : all) teardown_disable(*r);
  for (auto* r : all) teardown_destroy(*r);
  for (auto& slot : routines_)
    if (slot.handle) std::exchange(slot.handle, {}).destroy();
  routines_.clear();
  roots_.clear();
  for (auto* r : all) delete r;
  services_.reset();
  g_current = nullptr;
}

Engine& Engine::current() {
  assert(g_current && "no engine");
  return *g_current;
}
Engine* Engine::current_or_null() { return g_current; }

ClipRef Engine::find_clip(const std::string& asset_path) {
  const std::filesystem::path f = assets_->file(asset_path);
  std::error_code ec;
  if (f.empty() || !std::filesystem::is_regular_file(f, ec)) return nullptr;
  return assets_->clip(asset_path);
}

void Engine::set_audio(AudioBackend* backend) { audio_ = backend ? backend : default_audio_.get(); }

void Engine::set_time_scale(float s) { time_.timeScale = s > 0 ? s : 0; }

// --- frame loop ---------------------------------------------------------------

void Engine::step(float real_seconds) {
  const float dt = real_seconds < 0 ? config_.fixed_frame_seconds : real_seconds;
  ++time_.frameCount;
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += static_cast<double>(time_.deltaTime);
  // Exponential smoothing over roughly ten frames, seeded with the first frame.
  smooth_dt_ =
      time_.frameCount == 1 ? time_.deltaTime : smooth_dt_ + 0.1f * (time_.deltaTime - smooth_dt_);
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

void Engine::send_pointer(SceneObject& o, bool press) {
  const auto& comps = o.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    auto* s = as_kind<Script>(comps[i].get());
    if (!s || !s->enable_sent_ || !s->started_ || s->destroyed_) continue;
    if (press)
      guarded(s, "press", [s] { s->on_press(); });
    else
      guarded(s, "release", [s] { s->on_release(); });
  }
}

// The pointer follows touch 0. A press belongs to the finger that made it:
// its release comes when that finger is lifted, wherever it is then, even if
// other fingers came and went in between.
void Engine::dispatch_pointer() {
  if (pressed_finger_ >= 0) {
    const Touch* held = nullptr;
    for (int i = 0; i < input_.touch_count(); ++i)
      if (input_.touch_at(i).fingerId == pressed_finger_) held = &input_.touch_at(i);
    if (!held || held->phase == TouchPhase::Ended || held->phase == TouchPhase::Cancelled) {
      pressed_finger_ = -1;
      SceneObject* o = pressed_object_.get();
      UiButton* b = pressed_button_.get();
      pressed_object_ = nullptr;
      pressed_button_ = nullptr;
      if (o) send_pointer(*o, false);
      if (b && held && held->phase == TouchPhase::Ended && button_at(held->position) == b)
        b->click();
    }
  }
  if (input_.touch_count() == 0 || pressed_finger_ >= 0) return;
  const Touch& t = input_.touch_at(0);
  if (t.phase != TouchPhase::Began) return;
  pressed_finger_ = t.fingerId;
  pressed_button_ = button_at(t.position);
  if (Camera* cam = main_camera()) {
    if (BoxCollider* c = collider_at(cam->screen_to_world(Vec3(t.position)).xy())) {
      pressed_object_ = &c->object();
      send_pointer(c->object(), true);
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

void Engine::resume(size_t index) {
  Routine::Handle h = routines_[index].handle;  // resume() is non-const on some libraries
  routines_[index].running = true;
  ++resuming_;
  h.resume();
  --resuming_;
  RoutineSlot& slot = routines_[index];
  slot.running = false;
  if (auto& error = h.promise().error) {
    Script* s = slot.owner.get();
    std::string what = "unknown exception";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log().write("Exception in routine " + std::string(slot.name) + " of " +
                (s && s->class_info() ? s->class_info()->name : std::string("script")) + " on " +
                (s ? s->object().path() : std::string("?")) + ": " + what);
    error = nullptr;
    retire(slot);
  } else if (h.done()) {
    retire(slot);
  }
  if (slot.dead && slot.handle) std::exchange(slot.handle, {}).destroy();
}

void Engine::retire(RoutineSlot& slot) {
  if (slot.dead) return;
  slot.dead = true;
  lists_dirty_ = true;
  if (Script* s = slot.owner.get()) --s->routine_count_;
  // Destroying the frame runs the destructors of its locals, which may start
  // routines of their own: take the handle out of the slot first.
  if (!slot.running && slot.handle) std::exchange(slot.handle, {}).destroy();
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
    if (w.kind == WaitCondition::Kind::Seconds)
      ready = now >= w.until_time;
    else if (w.kind == WaitCondition::Kind::Until)
      ready = w.ready(w.subject);
    if (ready) resume(i);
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
  // Earliest due first, ties in the order they were asked for. An insertion
  // sort: a handful per frame, and std::stable_sort would allocate.
  for (size_t i = 1; i < timed_due_.size(); ++i)
    for (size_t j = i; j > 0 && timed_due_[j].due < timed_due_[j - 1].due; --j)
      std::swap(timed_due_[j], timed_due_[j - 1]);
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
  for (SceneObject* o : tops) teardown_destroy(*o);
  // Routines started by on_destroy calls must not outlive their objects either.
  struct Mark {
    static void run(Engine& e, SceneObject& x) {
      e.kill_routines_of_object(x);
      for (auto& c : x.components_) e.on_component_removing(*c);
      for (auto* ch : x.children_) run(e, *ch);
    }
  };
  for (SceneObject* o : tops) {
    Mark::run(*this, *o);
    o->doomed_ = true;
  }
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
    // An awake or enable call may deactivate the object (or destroy it
    // during a scene change); the rest of its scripts then wait for the
    // next activation.
    for (size_t i = 0; i < comps.size() && o.active_in_hierarchy_; ++i) {
      auto* s = as_kind<Script>(comps[i].get());
      if (!s || s->destroyed_) continue;
      if (!s->awoken_) {
        s->awoken_ = true;
        guarded(s, "awake", [s] { s->awake(); });
      }
      if (s->enabled() && o.active_in_hierarchy_ && !s->enable_sent_) send_enable(*s);
    }
    if (!o.active_in_hierarchy_) return;
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (auto* a = as_kind<AudioSource>(c); a && a->playOnAwake && a->enabled())
        a->play();
      else if (auto* p = as_kind<ParticleSystem>(c); p && p->playOnAwake)
        p->play();
    }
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
  if (auto* s = as_kind<Script>(&c)) {
    scripts_.push_back(s);
    SceneObject& o = c.object();
    if (o.in_scene_ && o.active_in_hierarchy_) {
      s->awoken_ = true;
      guarded(s, "awake", [s] { s->awake(); });
      if (s->enabled() && o.active_in_hierarchy_) send_enable(*s);
    }
  } else if (auto* b = as_kind<BoxCollider>(&c)) {
    colliders_.push_back(b);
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

void Engine::compact() {
  lists_dirty_ = false;
  auto dead = [](auto* p) { return p == nullptr || p->dead_; };
  std::erase_if(scripts_, dead);
  std::erase_if(start_queue_, dead);
  std::erase_if(colliders_, dead);
  std::erase_if(canvases_, dead);
  std::erase_if(cameras_, dead);
  std::erase_if(animators_, dead);
  std::erase_if(particles_, dead);
  std::erase_if(bodies_, dead);
  if (resuming_ == 0)
    std::erase_if(routines_, [](const RoutineSlot& r) { return r.dead && !r.running; });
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
  kill_routines_of_object(o);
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

void Engine::kill_routines_of_object(const SceneObject& o) {
  bool owns = false;
  for (auto& c : o.components_)
    if (auto* sc = as_kind<Script>(c.get()); sc && sc->routine_count_ > 0) owns = true;
  if (!owns) return;
  for (auto& slot : routines_) {
    if (slot.dead) continue;
    Script* s = slot.owner.get();
    if (s && &s->object() == &o) retire(slot);
  }
}

// --- scripts ------------------------------------------------------------------

void Engine::invoke_later(Script& s, std::string_view method, float seconds) {
  if (!(seconds > 0)) seconds = 0;  // negative or NaN: the next frame
  const MethodInfo* m = s.class_info() ? s.class_info()->method(method) : nullptr;
  if (!m || !m->params.empty()) {
    log().write("Trying to invoke method " +
                (s.class_info() ? s.class_info()->name : std::string("?")) + "." +
                std::string(method) + " couldn't be called.");
    return;
  }
  timed_.push_back(
      {Ref<Script>(&s), m, time_.time + static_cast<double>(seconds), time_.frameCount});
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
    log().write("Coroutine '" + std::string(name) +
                "' couldn't be started because the game object '" + s.object().name +
                "' is inactive!");
    return false;  // r's destructor frees the frame
  }
  routines_.push_back({r.release(), Ref<Script>(&s), name});
  ++s.routine_count_;
  resume(routines_.size() - 1);
  return true;
}

void Engine::stop_routines(const Script& s) {
  if (s.routine_count_ == 0) return;
  for (auto& slot : routines_)
    if (!slot.dead && slot.owner.get() == &s) retire(slot);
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
  Component* as_component =
      call.cls->name == "SceneObject" ? nullptr : static_cast<Component*>(self);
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
  destroy_queue_.push_back(Ref<SceneObject>(&o));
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

namespace {
// Depth first in sibling order: "/A/B" is the first B under any A, so a
// first A without a B does not hide a later one.
SceneObject* walk_path(const std::vector<SceneObject*>& level, std::string_view path) {
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  for (SceneObject* o : level) {
    if (o->name != part || o->destroyed()) continue;
    if (slash == std::string_view::npos) return o;
    if (SceneObject* f = walk_path(o->children(), path.substr(slash + 1))) return f;
  }
  return nullptr;
}
}  // namespace

SceneObject* Engine::find_path(std::string_view path) const {
  if (path.size() < 2 || path[0] != '/') return nullptr;
  return walk_path(roots_, path.substr(1));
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
      return std::find(roots_.begin(), roots_.end(), r) - roots_.begin();
    };
    for (Camera* c : cameras_)
      if (!c->dead_ && c->enabled() && c->object().active_in_hierarchy() &&
          c->object().tag == "MainCamera" && root_index(c) < root_index(tagged))
        tagged = c;
  }
  return tagged ? tagged : any;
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
    k.z = c->object().position().z;  // only for the few colliders under the point
    const bool better =
        !best || k.layer > best_key.layer ||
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
        if (auto* b = o.get<UiButton>(); b && b->enabled() && cv.screen_rect_of(o).contains(p))
          hit = b;
        for (auto* ch : o.children()) run(cv, *ch, p, hit);
      }
    };
    for (auto* ch : cv->object().children()) Walk::run(*cv, *ch, screen, hit);
    if (hit) return hit;
  }
  return nullptr;
}

}  // namespace engine
