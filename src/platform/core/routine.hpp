#pragma once
// Waiting routines: C++20 coroutines owned by a script.
//
//   engine::Routine TypeWriterEffect::StartEffect() {
//     for (char c : text) { append(c); co_await engine::wait_seconds(timer); }
//   }
//   ...start_routine(StartEffect(), "StartEffect");
//
// A routine is created suspended; start_routine() runs it at once up to its
// first suspension. The engine resumes it at most once per frame, after the
// updates, when its wait is over. A wait ends no earlier than the next frame
// and at the first frame whose game time has reached its end; with time
// scale 0 game time stands still, so waits hold. Deactivating or destroying
// the owner's object ends the routine for good (its frame is destroyed, so
// locals are released).
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "platform/core/coroutine_compat.hpp"

namespace engine {

class Script;

// What a suspended routine waits for. Plain data: checked once per frame
// without allocating.
struct WaitCondition {
  enum class Kind : std::uint8_t { None, Frame, Seconds, Until } kind = Kind::None;
  std::uint64_t after_frame = 0;  // not before a frame numbered higher than this
  double until_time = 0;          // game time, for Seconds
  const void* subject = nullptr;  // for Until
  bool (*ready)(const void*) = nullptr;
};

class Routine {
 public:
  struct promise_type {
    WaitCondition wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// The clock the awaiters read: set by the engine at the start of each frame.
struct RoutineClock {
  static std::uint64_t frame;
  static double game_time;
};

namespace detail {
struct WaitAwaiter {
  WaitCondition cond;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = cond; }
  void await_resume() const noexcept {}
};
template <class T>
struct UntilAwaiter {
  T subject;  // kept alive in the coroutine frame while waiting
  bool await_ready() const { return subject_done(); }
  void await_suspend(Routine::Handle h) noexcept {
    WaitCondition c;
    c.kind = WaitCondition::Kind::Until;
    c.after_frame = RoutineClock::frame;
    c.subject = this;
    c.ready = [](const void* self) {
      return static_cast<const UntilAwaiter*>(self)->subject_done();
    };
    h.promise().wait = c;
  }
  void await_resume() const noexcept {}
  bool subject_done() const {
    if constexpr (requires { subject->done(); })
      return !subject || subject->done();
    else
      return subject.done();
  }
};
}  // namespace detail

// Waits `seconds` of game time (at least one frame).
inline detail::WaitAwaiter wait_seconds(float seconds) {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Seconds;
  c.after_frame = RoutineClock::frame;
  c.until_time = RoutineClock::game_time +
                 (seconds > 0 ? static_cast<double>(seconds) : 0.0);  // NaN: one frame
  return {c};
}

// Waits for the next frame.
inline detail::WaitAwaiter next_frame() {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Frame;
  c.after_frame = RoutineClock::frame;
  return {c};
}

// Waits until `subject->done()` (a download, a scene load); resumes within
// the frame in which it becomes done, or at once when it already is.
template <class T>
detail::UntilAwaiter<T> wait_done(T subject) {
  return {std::move(subject)};
}

}  // namespace engine
