#include "platform/services/event_queue.hpp"

#include <exception>

#include "platform/core/log.hpp"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // absorbs the rounding of summed frame times
}

void EventQueue::pump(double now, std::uint64_t frame) {
  frame_ = frame;
  if (items_.empty()) return;
  // Take out what is due first: a delivery may post more (stamped with this
  // frame, so it waits for the next one).
  due_.clear();
  size_t keep = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    if (it.posted_frame < frame && it.due <= now + kTimeEpsilon) {
      due_.push_back(std::move(it));
    } else {
      if (keep != i) items_[keep] = std::move(it);
      ++keep;
    }
  }
  items_.resize(keep);
  for (Item& it : due_) {
    try {
      if (it.fn) it.fn();
    } catch (const std::exception& e) {
      log().write(std::string(it.what) + ": handler failed: " + e.what());
    } catch (...) {
      log().write(std::string(it.what) + ": handler failed");
    }
  }
  due_.clear();
}

}  // namespace engine
