// The engine's queue of timed calls: one lane per delay, taken across lanes
// in (due, seq) order, a lane whose first call is not ready held until the
// pass ends, and lanes of delays no longer used given back for new ones.
#include "platform/core/timed_queue.hpp"

#include <gtest/gtest.h>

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
  while (q.take(now, [](const Call& x) { return x.ready; }, c)) order.push_back(c.seq);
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

}  // namespace
