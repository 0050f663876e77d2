// The engine's queue of timed calls: one lane per delay, taken across lanes
// in (due, seq) order, a lane whose first call is not ready held until the
// pass ends, and lanes of delays no longer used given back for new ones.
#include "platform/core/timed_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Call {
  double due = 0;
  std::uint64_t seq = 0;
  bool ready = true;
};

std::vector<std::uint64_t> take_all(engine::TimedQueue<Call>& q, double now) {
  std::vector<std::uint64_t> order;
  Call c;
  while (q.take(
      now, [](const Call& x) { return x.ready; }, c))
    order.push_back(c.seq);
  q.end_pass();
  return order;
}

TEST(TimedQueue, CallsOfEveryLaneComeInDueThenAskedOrder) {
  engine::TimedQueue<Call> q;
  std::uint64_t seq = 0;
  // (time asked, delay): three lanes, ties of due broken by the order asked.
  const struct {
    double now;
    float delay;
  } asked[] = {{0, 0.5f}, {0, 0.25f}, {0, 1.0f}, {0.25, 0.25f}, {0.25, 0.5f}, {0.5, 0.25f}};
  for (const auto& a : asked) q.add(a.delay, {a.now + a.delay, seq++});
  EXPECT_EQ(take_all(q, 0.2), std::vector<std::uint64_t>{});
  EXPECT_EQ(take_all(q, 0.5), (std::vector<std::uint64_t>{1, 0, 3}));
  EXPECT_EQ(take_all(q, 10), (std::vector<std::uint64_t>{4, 5, 2}));
  EXPECT_TRUE(q.empty());
}

TEST(TimedQueue, ALaneNotReadyWaitsForTheNextPassAndTheOthersGoOn) {
  engine::TimedQueue<Call> q;
  q.add(0, {0, 0, false});
  q.add(0, {0, 1, false});  // behind the held one
  q.add(0.5f, {0.5, 2});
  EXPECT_EQ(take_all(q, 1), std::vector<std::uint64_t>{2});
  EXPECT_EQ(q.size(), 2u);
  q.each([](Call& c) { c.ready = true; });
  EXPECT_EQ(take_all(q, 1), (std::vector<std::uint64_t>{0, 1}));
}

TEST(TimedQueue, LanesOfDelaysNoLongerUsedServeNewDelaysInOrder) {
  engine::TimedQueue<Call> q;
  std::uint64_t seq = 0;
  for (int round = 0; round < 3; ++round) {
    const double now = round;
    for (int k = 0; k < 20; ++k)  // more calls than a new lane holds: it grows
      q.add(0.1f * static_cast<float>(round + 1), {now + 0.1 * (round + 1), seq++});
    const std::vector<std::uint64_t> order = take_all(q, now + 1);
    ASSERT_EQ(order.size(), 20u);
    for (size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]);
    EXPECT_FALSE(q.any([](const Call&) { return true; }));
  }
}

// Calls that re-arm themselves on many delays, taken frame by frame, come in
// exactly the order of a plain sort by (due, seq) of what was due.
TEST(TimedQueue, ReArmedCallsOnManyDelaysComeInTheOrderOfASort) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<float> delays;
    for (int k = 0; k < 9; ++k) delays.push_back(0.05f * static_cast<float>(rng() % 6));
    engine::TimedQueue<Call> q;
    std::vector<Call> pending;  // the reference: every call not yet taken
    std::vector<float> delay_of;
    std::uint64_t seq = 0;
    auto ask = [&](double now, float delay) {
      const Call c{now + delay, seq++};
      q.add(delay, c);
      pending.push_back(c);
      delay_of.push_back(delay);
    };
    for (int k = 0; k < 200; ++k) ask(0, delays[rng() % delays.size()]);
    for (int frame = 1; frame <= 60; ++frame) {
      const double now = frame / 30.0;
      std::vector<Call> due;
      std::erase_if(pending, [&](const Call& c) {
        if (c.due > now) return false;
        due.push_back(c);
        return true;
      });
      std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
      });
      std::vector<std::uint64_t> want;
      for (const Call& c : due) want.push_back(c.seq);
      const std::vector<std::uint64_t> got = take_all(q, now);
      ASSERT_EQ(got, want) << "frame " << frame;
      for (std::uint64_t s : got) ask(now, delay_of[s]);  // each re-arms with its own delay
    }
    EXPECT_EQ(q.size(), pending.size());
  }
}

}  // namespace
