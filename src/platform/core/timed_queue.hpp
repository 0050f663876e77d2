#pragma once
// The engine's pending timed calls (Engine::invoke_later), one lane per
// delay. Game time only moves forward, so a call asked with a lane's delay is
// due no earlier than every call already in that lane: each lane is a queue
// in (due, seq) order, and only the lanes' first calls need a heap. Taking a
// call costs O(log lanes) rather than O(log calls), adding one a lookup among
// the delays in use. Storage is kept and reused: once the lanes have grown to
// the session's peak, neither adding nor taking allocates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

template <class Call>  // default-constructible, movable, with `double due` and `std::uint64_t seq`
class TimedQueue {
 public:
  // `delay` is the call's distance from now (due = now + delay, asked in seq
  // order): calls of equal delay share a lane.
  void add(float delay, Call call) {
    const std::uint32_t i = lane_for(delay);
    Lane& lane = lanes_[i];
    lane.push(std::move(call));
    ++count_;
    if (!lane.queued) queue(i);
  }

  // Moves the earliest call due by `now` (by due, then seq) into `out`;
  // false when none is. A lane whose first call is not ready(call) is held,
  // with every call behind it (asked later), until end_pass().
  template <class Ready>
  bool take(double now, Ready ready, Call& out) {
    while (!heads_.empty() && heads_.front().due <= now) {
      const std::uint32_t i = heads_.front().lane;
      Lane& lane = lanes_[i];
      if (!ready(lane.front())) {
        held_.push_back(i);
        pop_first();
        continue;
      }
      out = lane.pop();
      --count_;
      if (lane.size > 0) {
        // The lane's next call takes its place at the top: calls asked in
        // the same frame with the same delay come due together, so it
        // usually stays there at the cost of two compares.
        heads_.front() = {lane.front().due, lane.front().seq, i};
        sift_down(0);
      } else {
        lane.queued = false;
        emptied_.push_back(i);
        pop_first();
      }
      return true;
    }
    return false;
  }

  // After a pass of take(): the held lanes come back, and lanes left empty
  // give up their delay (their storage waits for the next new delay).
  void end_pass() {
    for (std::uint32_t i : held_) queue(i);
    held_.clear();
    for (std::uint32_t i : emptied_) {
      Lane& lane = lanes_[i];
      if (lane.size > 0 || lane.queued || !lane.in_use) continue;
      lane.in_use = false;
      if (last_lane_ == i) last_lane_ = kNoLane;
      auto at = find(lane.delay_bits);
      by_delay_.erase(at);
      free_.push_back(i);
    }
    emptied_.clear();
  }

  // Every pending call, in no particular order (cancelling marks them).
  template <class F>
  void each(F f) {
    for (Lane& lane : lanes_)
      for (std::size_t k = 0; k < lane.size; ++k) f(lane.at(k));
  }
  template <class F>
  bool any(F f) const {
    for (const Lane& lane : lanes_)
      for (std::size_t k = 0; k < lane.size; ++k)
        if (f(lane.at(k))) return true;
    return false;
  }

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

 private:
  struct Lane {
    std::vector<Call> ring;  // capacity a power of two; the calls are [head, head + size)
    std::size_t head = 0, size = 0;
    std::uint32_t delay_bits = 0;
    bool queued = false;  // its first call is in heads_ or held_
    bool in_use = false;  // listed in by_delay_

    Call& front() { return ring[head]; }
    Call& at(std::size_t k) { return ring[(head + k) & (ring.size() - 1)]; }
    const Call& at(std::size_t k) const { return ring[(head + k) & (ring.size() - 1)]; }
    void push(Call&& c) {
      if (size == ring.size()) grow();
      at(size) = std::move(c);
      ++size;
    }
    Call pop() {
      Call c = std::move(ring[head]);
      head = (head + 1) & (ring.size() - 1);
      --size;
      return c;
    }
    void grow() {
      std::vector<Call> bigger(std::max<std::size_t>(4, ring.size() * 2));
      for (std::size_t k = 0; k < size; ++k) bigger[k] = std::move(at(k));
      ring.swap(bigger);
      head = 0;
    }
  };
  struct Head {
    double due;
    std::uint64_t seq;
    std::uint32_t lane;
  };
  // Heap order: the earliest (due, seq) on top.
  static bool before(const Head& a, const Head& b) {
    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
  }

  void queue(std::uint32_t i) {
    Lane& lane = lanes_[i];
    lane.queued = true;
    heads_.push_back({lane.front().due, lane.front().seq, i});
    sift_up(heads_.size() - 1);
  }

  void pop_first() {
    heads_.front() = heads_.back();
    heads_.pop_back();
    if (!heads_.empty()) sift_down(0);
  }

  void sift_up(std::size_t k) {
    const Head h = heads_[k];
    while (k > 0) {
      const std::size_t parent = (k - 1) / 2;
      if (!before(h, heads_[parent])) break;
      heads_[k] = heads_[parent];
      k = parent;
    }
    heads_[k] = h;
  }

  void sift_down(std::size_t k) {
    const Head h = heads_[k];
    const std::size_t n = heads_.size();
    for (;;) {
      std::size_t child = 2 * k + 1;
      if (child >= n) break;
      if (child + 1 < n && before(heads_[child + 1], heads_[child])) ++child;
      if (!before(heads_[child], h)) break;
      heads_[k] = heads_[child];
      k = child;
    }
    heads_[k] = h;
  }

  using DelayLane = std::pair<std::uint32_t, std::uint32_t>;  // (delay's bits, lane)
  typename std::vector<DelayLane>::iterator find(std::uint32_t bits) {
    return std::lower_bound(
        by_delay_.begin(), by_delay_.end(), DelayLane{bits, 0},
        [](const DelayLane& a, const DelayLane& b) { return a.first < b.first; });
  }

  std::uint32_t lane_for(float delay) {
    std::uint32_t bits;  // no std::bit_cast in the browser build's libc++ 14
    std::memcpy(&bits, &delay, sizeof bits);
    // A call re-arming itself asks for its own lane again, and the calls of
    // one lane come due one after another: the last lane is the likely one.
    if (last_lane_ != kNoLane && lanes_[last_lane_].delay_bits == bits) return last_lane_;
    auto at = find(bits);
    if (at != by_delay_.end() && at->first == bits) return last_lane_ = at->second;
    std::uint32_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      i = static_cast<std::uint32_t>(lanes_.size());
      lanes_.emplace_back();
    }
    lanes_[i].delay_bits = bits;
    lanes_[i].in_use = true;
    lanes_[i].head = 0;
    by_delay_.insert(at, {bits, i});
    return last_lane_ = i;
  }

  std::vector<Lane> lanes_;
  std::vector<Head> heads_;             // a heap of the queued lanes' first calls
  std::vector<DelayLane> by_delay_;     // sorted by the delay's bits
  std::vector<std::uint32_t> free_;     // lanes out of use, storage kept
  std::vector<std::uint32_t> held_;     // lanes held during a pass of take()
  std::vector<std::uint32_t> emptied_;  // lanes emptied during a pass of take()
  std::size_t count_ = 0;               // cancelled calls included until taken
  static constexpr std::uint32_t kNoLane = ~std::uint32_t{0};
  std::uint32_t last_lane_ = kNoLane;  // the lane lane_for() found last (in use)
};

}  // namespace engine
