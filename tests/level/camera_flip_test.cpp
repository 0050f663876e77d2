// The sideways scroll of a wide level and the sprite flip.
#include "level/anim_controller.hpp"
#include "level/level_world.hpp"
#include "level/move_camera_verticle.hpp"

namespace leveltest {
namespace {

using engine::TouchPhase;
using engine::Vec2;
using game::AppController;

constexpr const char* kCamera = "/Levels/Wide/LevelCamera";

// The wide level brings its own main camera, which scrolls within [0, 6].
class Scroll : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    play(kWide);
  }
  float x() { return obj(kCamera).position().x; }
  void put(float camera_x) { obj(kCamera).set_position({camera_x, 0, -10}); }
};

TEST_F(Scroll, TheCameraTravelsEveryFrameByTheFingersOffsetFromItsPressPoint) {
  struct Case {
    float start_x;
    Vec2 press, hold;  // screen pixels
    float per_frame;
  } cases[] = {{0, {1024, 256}, {0, 256}, 1},  // a full screen width to the left: 1 unit right
               {0, {512, 256}, {0, 256}, 0.5f},
               {3, {512, 256}, {640, 256}, -0.125f},  // finger right: the camera goes left
               {3, {512, 256}, {512, 0}, 0}};         // vertical offsets do nothing
  for (const auto& c : cases) {
    SCOPED_TRACE(c.per_frame);
    fresh();
    play(kWide);
    put(c.start_x);
    touch_px(TouchPhase::Began, c.press);
    EXPECT_TRUE(get<game::MoveCameraVerticle>(kCamera).isPanning);
    EXPECT_EQ(x(), c.start_x);
    touch_px(TouchPhase::Moved, c.hold);
    EXPECT_EQ(x(), c.start_x + c.per_frame);
    step(2);  // held still away from the press point: it keeps going
    EXPECT_EQ(x(), c.start_x + 3 * c.per_frame);
  }
}

TEST_F(Scroll, TheCameraStopsExactlyAtEitherEndOfItsRange) {
  touch_px(TouchPhase::Began, {512, 256});
  touch_px(TouchPhase::Moved, {200, 256});  // 0.3046875 units a frame to the right
  step(30);
  EXPECT_EQ(x(), 6.0f);
  touch_px(TouchPhase::Moved, {900, 256});  // now to the left
  step(30);
  EXPECT_EQ(x(), 0.0f);
  step(5);
  EXPECT_EQ(x(), 0.0f);
}

TEST_F(Scroll, ACameraOutsideItsRangeNeverMoves) {
  put(7);
  touch_px(TouchPhase::Began, {512, 256});
  touch_px(TouchPhase::Moved, {900, 256});
  step(10);
  EXPECT_EQ(x(), 7.0f);
}

TEST_F(Scroll, ASecondFingerEndsTheGestureForGood) {
  touch_px(TouchPhase::Began, {512, 256});
  touch_px(TouchPhase::Moved, {256, 256});
  const float moved = x();
  touch_px(TouchPhase::Began, {100, 100}, 1);
  EXPECT_FALSE(get<game::MoveCameraVerticle>(kCamera).isPanning);
  EXPECT_EQ(x(), moved);
  touch_px(TouchPhase::Ended, {100, 100}, 1);
  step(5);  // one finger again, but no new press
  EXPECT_EQ(x(), moved);
  touch_px(TouchPhase::Ended, {256, 256});
  step();
  touch_px(TouchPhase::Began, {512, 256});  // a new gesture
  touch_px(TouchPhase::Moved, {256, 256});
  EXPECT_EQ(x(), 2 * moved);
}

TEST_F(Scroll, AGestureBegunUnderADialogDoesNotPanButOneUnderWayGoesOn) {
  AppController::isDialogue = true;
  touch_px(TouchPhase::Began, {512, 256});
  touch_px(TouchPhase::Moved, {256, 256});
  EXPECT_EQ(x(), 0.0f);
  touch_px(TouchPhase::Ended, {256, 256});
  AppController::isDialogue = false;
  touch_px(TouchPhase::Began, {512, 256});
  AppController::isDialogue = true;
  touch_px(TouchPhase::Moved, {256, 256});
  EXPECT_EQ(x(), 0.25f);
}

class Flip : public LevelWorld {};

TEST_F(Flip, FlipImageSwapsTheSpriteAndShowsTheFifthChildWhenThereIsOne) {
  struct Case {
    const char* path;
    const char* extra;  // the child that must stay as it is, or be shown
    bool shown;
  } cases[] = {{"/HUD/FlipFive", "/HUD/FlipFive/C4", true},
               {"/HUD/FlipThree", "/HUD/FlipThree/C2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fresh();
    play();
    engine::log().clear();
    auto& flip = get<game::AnimController>(c.path);
    ASSERT_NE(flip.Flipped, nullptr);
    EXPECT_NE(get<engine::UiImage>(c.path).sprite, flip.Flipped);
    flip.FlipImage();
    EXPECT_EQ(get<engine::UiImage>(c.path).sprite, flip.Flipped);
    EXPECT_EQ(active(c.extra), c.shown);
    EXPECT_EQ(logged("no child 4 to show"), c.shown ? 0 : 1);
  }
}

}  // namespace
}  // namespace leveltest
