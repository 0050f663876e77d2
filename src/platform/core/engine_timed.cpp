// Timed calls and waiting routines: scheduling, cancelling, resuming.
#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/engine_internal.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"

namespace engine {

using detail::as_kind;
using detail::kTimeEpsilon;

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

// Takes the due calls one by one in (due, seq) order, so a call cancelled by
// an earlier one of the same frame no longer runs. A call asked for in this
// frame (even with no delay) waits for the next: the queue holds it aside.
void Engine::run_timed_calls() {
  if (timed_.empty()) return;
  const double now = time_.time + kTimeEpsilon;
  const std::uint64_t frame = time_.frameCount;
  auto asked_before = [frame](const TimedCall& t) { return t.after_frame < frame; };
  TimedCall t{};
  while (timed_.take(now, asked_before, t)) {
    if (!t.method) continue;  // cancelled
    Script* s = t.script.get();
    if (!s) continue;
    --s->timed_count_;
    if (s->destroyed_) continue;
    const MethodInfo* m = t.method;
    guarded(s, m->name, [s, m] { m->call(s, {}); });
  }
  timed_.end_pass();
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

// Scripts ask for the same few methods by literal name over and over: a
// small cache keyed by class and the name's address skips the scan of the
// class's methods (the name is compared on a hit, so a reused buffer with
// other text is looked up afresh).
const MethodInfo* Engine::timed_method(const ClassInfo& cls, std::string_view name) {
  const auto key =
      reinterpret_cast<std::uintptr_t>(&cls) ^ reinterpret_cast<std::uintptr_t>(name.data());
  MethodCacheEntry& e = method_cache_[(key >> 3) % method_cache_.size()];
  if (e.cls == &cls && e.name == name.data() && e.method && e.method->name == name) return e.method;
  const MethodInfo* m = cls.method(name);
  e = {&cls, name.data(), m};
  return m;
}

void Engine::invoke_later(Script& s, std::string_view method, float seconds) {
  if (!(seconds > 0)) seconds = 0;  // negative or NaN: the next frame
  const MethodInfo* m = s.class_info() ? timed_method(*s.class_info(), method) : nullptr;
  if (!m || !m->params.empty()) {
    log().write("Trying to invoke method " +
                (s.class_info() ? s.class_info()->name : std::string("?")) + "." +
                std::string(method) + " couldn't be called.");
    return;
  }
  timed_.add(seconds, {Ref<Script>(&s), m, time_.time + static_cast<double>(seconds),
                       time_.frameCount, next_timed_seq_++});
  ++s.timed_count_;
}

void Engine::cancel_invokes(const Script& s, std::string_view method) {
  if (s.timed_count_ == 0) return;
  timed_.each([&](TimedCall& t) {
    if (t.method && t.script.get() == &s && (method.empty() || t.method->name == method)) {
      t.method = nullptr;  // dropped when it comes to the front
      --const_cast<Script&>(s).timed_count_;
    }
  });
}

bool Engine::is_invoking(const Script& s, std::string_view method) const {
  if (s.timed_count_ == 0) return false;
  auto pending = [&](const TimedCall& t) {
    return t.method && t.script.get() == &s && (method.empty() || t.method->name == method);
  };
  return timed_.any(pending);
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

}  // namespace engine
