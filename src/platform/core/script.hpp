#pragma once
// Base of every game script. Override the lifecycle calls you need; the
// engine calls them in this order (docs/lifecycle.md):
//   awake       once, the first time the object is active in the hierarchy
//   on_enable   right after awake and at every later activation
//   start       once, before the first update, in the frame after activation
//   update      every frame while active and enabled
//   on_press / on_release   pointer down on the object's collider / that pointer lifted
//   on_disable  at every deactivation, and before destroy
//   on_destroy  when the object or its scene ends
#include <string_view>
#include <typeinfo>

#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace engine {

class Script : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Script;
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void on_press() {}
  virtual void on_release() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}

  void set_enabled(bool on) override;

  const Transform& transform() const { return object().transform(); }
  template <class T>
  T* get() const {
    return object().get<T>();
  }
  // The component of type T on this script's object; a missing one throws
  // NullReference, which the engine logs as one line and ends the call.
  template <class T>
  T& component() const {
    T* c = object().get<T>();
    if (!c) throw NullReference(object().path() + " has no " + typeid(T).name());
    return *c;
  }

  // A timed call of one of this script's registered methods after
  // `seconds` of game time. Runs even while the object is inactive or the
  // script disabled; cancelled only when the script is destroyed.
  void invoke_later(std::string_view method, float seconds);
  void cancel_invoke(std::string_view method);
  void cancel_invokes();
  bool is_invoking(std::string_view method) const;

  // Starts a waiting routine owned by this script: runs it now up to its
  // first suspension. On an object that is not active in the hierarchy the
  // routine does not start and one log line says so. Returns whether it runs.
  bool start_routine(Routine routine, const char* name = "routine");
  void stop_routines();

  bool started() const { return started_; }

 private:
  friend class Engine;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_sent_ = false;  // on_enable delivered and not yet matched by on_disable
  bool start_queued_ = false;
  bool destroyed_ = false;
  int routine_count_ = 0;  // live routines owned by this script
  int timed_count_ = 0;    // pending timed calls of this script
};

}  // namespace engine
