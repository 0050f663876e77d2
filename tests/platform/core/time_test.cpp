// Game time, time scale, and the boundaries of waits and timed calls.
#include <algorithm>
#include <cmath>

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

constexpr const char* kOneProbe =
    R"({"name": "t", "objects": [{"name": "P", "components": [{"type": "Probe"}]}]})";

// Frame in which the first event ending with `suffix` was recorded, or -1.
int frame_of(const std::vector<std::string>& events, const std::string& suffix) {
  for (auto& e : events)
    if (e.size() >= suffix.size() &&
        e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
      return std::stoi(e.substr(1, e.find(' ') - 1));
  return -1;
}

struct Boundary {
  float seconds;
  float scale;
  int frame;  // the frame that ends a wait asked for before frame 1, at 60 frames a second
};

class WaitBoundary : public CoreWorld, public ::testing::WithParamInterface<Boundary> {};

// A wait and a timed call of the same length end in the same frame: the
// first whose game time has reached the end, and never the frame they were
// asked for in.
TEST_P(WaitBoundary, EndsAtTheFirstFrameThatReachesIt) {
  const Boundary b = GetParam();
  load(kOneProbe);
  eng->set_time_scale(b.scale);
  auto& p = comp<Probe>("/P");
  ASSERT_TRUE(p.Wait(b.seconds));
  p.Later("Ping", b.seconds);
  eng->run_frames(b.frame + 2);
  const auto events = take();
  EXPECT_EQ(frame_of(events, "waited"), b.frame);
  EXPECT_EQ(frame_of(events, "ping"), b.frame);
}

INSTANTIATE_TEST_SUITE_P(Core, WaitBoundary,
                         ::testing::Values(Boundary{0, 1, 1}, Boundary{-1, 1, 1},
                                           Boundary{std::nanf(""), 1, 1}, Boundary{0.001f, 1, 1},
                                           Boundary{1.0f / 60, 1, 1}, Boundary{0.0167f, 1, 2},
                                           Boundary{0.999f, 1, 60}, Boundary{1.0f, 1, 60},
                                           Boundary{1.001f, 1, 61}, Boundary{1.0f, 0.5f, 120},
                                           Boundary{1.0f, 2, 30}));

TEST_F(CoreWorld, TimeAdvancesByTheFrameTimesTheScale) {
  load(kOneProbe);
  eng->step(0.1f);
  eng->set_time_scale(0.5f);
  eng->step(0.1f);
  const engine::Time& t = eng->time();
  EXPECT_EQ(t.frameCount, 2u);
  EXPECT_FLOAT_EQ(t.deltaTime, 0.05f);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.1f);
  EXPECT_NEAR(t.time, 0.15, 1e-6);
  EXPECT_NEAR(t.unscaledTime, 0.2, 1e-6);
  // Smoothed: between the old and the new frame length, nearer the old.
  EXPECT_GT(t.smoothDeltaTime, 0.05f);
  EXPECT_LT(t.smoothDeltaTime, 0.1f);

  eng->set_time_scale(0);
  eng->run_frames(10);
  EXPECT_EQ(t.deltaTime, 0);
  EXPECT_NEAR(t.time, 0.15, 1e-6);
  EXPECT_NEAR(t.unscaledTime, 0.2 + 10.0 / 60, 1e-5);
  for (int i = 0; i < 200; ++i) eng->step(0.02f);
  eng->set_time_scale(1);
  for (int i = 0; i < 200; ++i) eng->step(0.02f);
  EXPECT_NEAR(t.smoothDeltaTime, 0.02f, 1e-4);
}

TEST_F(CoreWorld, TimeScaleIsProcessWideAndNeverNegative) {
  load(kOneProbe);
  eng->set_time_scale(0.25f);
  load(kOneProbe);  // a scene change keeps it
  EXPECT_EQ(eng->time_scale(), 0.25f);
  eng->set_time_scale(-3);
  EXPECT_EQ(eng->time_scale(), 0);
  eng->set_time_scale(std::nanf(""));
  EXPECT_EQ(eng->time_scale(), 0);
}

// Timed calls due in the same frame run earliest first, then in the order
// they were asked for; one made by a timed call waits for the next frame.
TEST_F(CoreWorld, TimedCallsDueTogetherRunInDueOrder) {
  load(R"({"name": "t", "objects": [
    {"name": "A", "components": [{"type": "Probe"}]},
    {"name": "B", "components": [{"type": "Probe"}]}]})");
  auto& a = comp<Probe>("/A");
  auto& b = comp<Probe>("/B");
  take();
  b.Later("Ping", 0.03f);
  a.Later("Ping", 0.02f);
  b.Later("Keep", 0.02f);  // any registered operation without arguments
  a.Later("Ping", 0.025f);
  eng->step(0.05f);
  EXPECT_EQ(take(), (std::vector<std::string>{"f1 A.start", "f1 B.start", "f1 A.ping", "f1 A.ping",
                                              "f1 B.ping"}));
  EXPECT_TRUE(eng->find_path("/B")->surviving());
}

// A routine that starts many others from inside its own resumption (the
// routine list grows under it) keeps running, and so do they.
TEST_F(CoreWorld, RoutinesStartedFromARoutineAllRun) {
  load(kOneProbe);
  auto& p = comp<Probe>("/P");
  ASSERT_TRUE(p.Fan(600));
  eng->run_frames(3);
  const auto events = take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "f1 P.frame-wait"), 600);
  EXPECT_EQ(std::count(events.begin(), events.end(), "f2 P.frames-done"), 600);
  EXPECT_EQ(frame_of(events, "fanned"), 1);
  EXPECT_EQ(eng->running_routines(), 0u);
}

// Waiting for a scene load from a surviving object. Asked for after frame 1,
// the change comes at the end of frame 2 and the wait ends in frame 3, the
// first frame of the new scene.
TEST_F(CoreWorld, AWaitForASceneLoadEndsOnceTheNewSceneIsAwake) {
  make();
  auto list = engine::load_build_list(fixtures() / "build.json", eng->assets());
  eng->set_build_list(list);
  eng->load_scene_now(list->scene(0));
  eng->step();
  take();
  auto& a = comp<Probe>("/A");
  a.Keep();
  ASSERT_TRUE(a.WaitLoad("second"));
  eng->run_frames(3);
  const auto events = take();
  ASSERT_EQ(frame_of(events, "loaded second"), 3);
  EXPECT_EQ(frame_of(events, "B.awake"), 2);
  EXPECT_EQ(eng->scene_name(), "second");
}

}  // namespace
}  // namespace coretest
