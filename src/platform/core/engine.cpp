// The engine object and its frame loop: time, input, starts, presses,
// updates, physics and animation. Lifecycle, teardown, timed calls and
// queries live in the engine_*.cpp files beside this one.
#include "platform/core/engine.hpp"

#include <cassert>
#include <stdexcept>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine_internal.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"

namespace engine {

using detail::as_kind;

namespace {
Engine* g_current = nullptr;
}  // namespace

std::uint64_t RoutineClock::frame = 0;
double RoutineClock::game_time = 0;

namespace {
void require(bool present, const char* part) {
  if (!present)
    throw std::invalid_argument(std::string("an engine needs its ") + part +
                                " (EngineParts); none was given");
}
}  // namespace

Engine::Engine(EngineConfig config, EngineParts parts) : config_(std::move(config)) {
  // Checked before this becomes the current engine: a refused one leaves none behind.
  require(parts.assets != nullptr, "asset cache");
  require(parts.speaker != nullptr, "speaker");
  require(static_cast<bool>(parts.services), "services");
  assert(!g_current && "one engine at a time");
  g_current = this;
  RoutineClock::frame = 0;
  RoutineClock::game_time = 0;
  register_builtin_components();
  scripts_.reserve(1024);
  start_queue_.reserve(1024);
  start_snapshot_.reserve(1024);
  routines_.reserve(256);
  destroy_queue_.reserve(64);
  destroy_batch_.reserve(64);
  canvas_order_.reserve(16);
  moved_.reserve(1024);
  collider_hits_.reserve(64);
  assets_ = parts.assets.get();
  parts_.push_back(std::move(parts.assets));
  default_audio_ = audio_ = parts.speaker.get();
  parts_.push_back(std::move(parts.speaker));
  std::shared_ptr<Services> services;
  try {
    services = parts.services(*this);
    require(services != nullptr, "services (the builder made none)");
  } catch (...) {
    g_current = nullptr;  // the destructor does not run for a constructor that throws
    throw;
  }
  services_ = services.get();
  parts_.push_back(std::move(services));
}

Engine::~Engine() {
  tearing_down_ = true;  // from here on, moves are not noted
  for (SceneObject* o : moved_) o->moved_ = false;
  moved_.clear();
  // Roots made by the calls of this teardown end too, in further rounds; a
  // chain that keeps making objects is cut after a few with one log line.
  size_t done = 0;
  for (int round = 0; done < roots_.size(); ++round) {
    if (round == 8) {
      log().write("Objects made while the engine shuts down keep making objects; " +
                  std::to_string(roots_.size() - done) + " freed without their calls");
      break;
    }
    const std::vector<SceneObject*> batch(roots_.begin() + static_cast<std::ptrdiff_t>(done),
                                          roots_.end());
    done = roots_.size();
    for (auto* r : batch) teardown_disable(*r);
    retire_routines_of_retiring();  // as in a destroy: routines end before on_destroy
    for (auto* r : batch) teardown_destroy(*r);
  }
  std::vector<SceneObject*> all = roots_;
  for (auto& slot : routines_)
    if (slot.handle) std::exchange(slot.handle, {}).destroy();
  routines_.clear();
  roots_.clear();
  for (auto* r : all) delete r;
  services_ = nullptr;
  while (!parts_.empty()) parts_.pop_back();  // reverse order of adoption
  g_current = nullptr;
}

Engine& Engine::current() {
  assert(g_current && "no engine");
  return *g_current;
}
Engine* Engine::current_or_null() { return g_current; }

World& world() { return Engine::current(); }

bool Engine::capture_screen(const std::string& png_path) {
  if (!screen_capture_) {
    log().write("screen capture: no renderer in this build, nothing written to " + png_path);
    return false;
  }
  return screen_capture_(png_path);
}

void Engine::set_audio(AudioBackend* backend) { audio_ = backend ? backend : default_audio_; }

// --- frame loop ---------------------------------------------------------------

void Engine::set_time_scale(float s) { time_.timeScale = s > 0 ? s : 0; }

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
  for (auto& p : pumps_) p();  // the device services' pump first (app::make_engine)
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
  // After a scene load or many colliders made or ended: the grid is sized
  // again now, not at the first tap of a steady frame.
  if (collider_grid_.wants_rebuild()) refresh_collider_grid();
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

void Engine::keep_across_scenes(SceneObject& o) {
  SceneObject* r = &o;
  while (r->parent_) r = r->parent_;
  r->survive_ = true;
}

}  // namespace engine
