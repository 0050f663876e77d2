#pragma once
// Deferred deliveries of the emulated services (ad events, sign-in and
// report callbacks). Everything posted runs on the main thread from
// Services::pump(), in a later frame than the one that posted it and not
// before its due time (seconds of unscaled time). An exception escaping a
// delivery becomes one log line; the rest still run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class EventQueue {
 public:
  EventQueue() {
    items_.reserve(32);
    due_.reserve(32);
  }
  // `what` names the delivery in the log line when it throws ("ads: banner loaded").
  void post(double due, const char* what, std::function<void()> fn) {
    items_.push_back(Item{due, frame_, what, std::move(fn)});
  }
  // Runs what is due; `frame` is the engine's frame counter of this frame.
  void pump(double now, std::uint64_t frame);
  std::size_t pending() const { return items_.size(); }
  // Drops everything without running it (the services are shutting down).
  void clear() { items_.clear(); }

 private:
  struct Item {
    double due;
    std::uint64_t posted_frame;
    const char* what;
    std::function<void()> fn;
  };
  std::vector<Item> items_;
  std::vector<Item> due_;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
