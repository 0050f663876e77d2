// Pointer queries (Utility): the rule of exactly one touch, the press test
// against the point query, and positions in world units and in pixels.
#include "input/utility.hpp"

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

fs::path game_fixtures() { return fixtures() / "game"; }

TEST(PointerQueries, ThroughTheDriver) {
  EXPECT_EQ(run_transcript_exe(game_fixtures() / "pointer.script",
                               {"--assets", game_fixtures().string(), "--scene",
                                (game_fixtures() / "pointer.json").string()}),
            "");
}

// All answers within one frame describe the input sampled at its start,
// even when the backend already reports the next frame's fingers.
TEST_F(CoreWorld, AnswersWithinAFrameAgree) {
  using game::Utility;
  make(game_fixtures());
  eng->load_scene_now(engine::parse_scene(game_fixtures() / "pointer.json", eng->assets()));
  eng->input().set_finger(0, engine::TouchPhase::Began, {604, 360});
  eng->step();
  ASSERT_TRUE(Utility::isClicked_2D(&obj("/Item")));
  eng->input().set_finger(1, engine::TouchPhase::Began, {10, 10});
  eng->input().set_finger(0, engine::TouchPhase::Moved, {700, 500});
  EXPECT_TRUE(Utility::isTouched());
  EXPECT_TRUE(Utility::isClicked_2D(&obj("/Item")));
  EXPECT_EQ(Utility::getPositionVector2(), (engine::Vec2{-0.5f, 0}));
  EXPECT_EQ(Utility::getPositionVector3(false), (engine::Vec3{604, 360, 0}));
  eng->step();
  EXPECT_FALSE(Utility::isTouched());
  EXPECT_EQ(Utility::getPositionVector2(), (engine::Vec2{-0.5f, 0}));
  // A touch index with no touch reads as cancelled (callers ask only while one is present).
  EXPECT_EQ(Utility::getTouched_Phase2D(5), engine::TouchPhase::Cancelled);
  EXPECT_EQ(Utility::touchPhase, engine::TouchPhase::Cancelled);
}

// Input phases as the backends report them: a finger stays down (stationary)
// until it ends; an ended finger is gone the frame after.
TEST_F(CoreWorld, TouchPhasesFollowTheFinger) {
  load(R"({"name": "t", "objects": []})");
  engine::Input& in = eng->input();
  struct Step {
    int finger;  // -1: no report for this frame
    engine::TouchPhase phase;
    int count;
    engine::TouchPhase seen;
  };
  using P = engine::TouchPhase;
  for (const Step& s : {Step{0, P::Began, 1, P::Began}, Step{-1, P::Began, 1, P::Stationary},
                        Step{0, P::Moved, 1, P::Moved}, Step{-1, P::Began, 1, P::Stationary},
                        Step{0, P::Ended, 1, P::Ended}, Step{-1, P::Began, 0, P::Cancelled},
                        Step{0, P::Began, 1, P::Began}, Step{0, P::Cancelled, 1, P::Cancelled},
                        Step{-1, P::Began, 0, P::Cancelled}}) {
    if (s.finger >= 0) in.set_finger(s.finger, s.phase, {5, 5});
    eng->step();
    EXPECT_EQ(in.touch_count(), s.count) << "frame " << eng->time().frameCount;
    EXPECT_EQ(in.touch(0).phase, s.seen) << "frame " << eng->time().frameCount;
  }
  EXPECT_EQ(in.pointer_position(), (engine::Vec2{5, 5}));  // the pointer stays where it was last
}

}  // namespace
}  // namespace coretest
