// The drip task: grab with sound and arrow, placing on touch during the drag,
// release on every lift of touch 0, and the one-second glide home.
#include "level/drip_task.hpp"
#include "level/level_world.hpp"

namespace leveltest {
namespace {

using engine::TouchPhase;
using engine::Vec3;
using game::AppController;

constexpr const char* kDrop = "/Levels/Drip/Drop";
const Vec3 kRest{-4, 0, 0.5f};

class Drip : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    play(kDrip);
  }
  Vec3 drop() { return obj(kDrop).local_position(); }
  int grab_sounds() { return sounds(kDrop, "sounds/drip.wav"); }
};

TEST_F(Drip, TheDripIsPlacedAsSoonAsItTouchesTheTargetWhileStillHeld) {
  touch(TouchPhase::Began, {-4, 0});
  EXPECT_TRUE(get<game::DripTask>(kDrop).detected);
  EXPECT_TRUE(active("/Levels/Drip/Arrow"));
  EXPECT_EQ(grab_sounds(), 1);
  touch(TouchPhase::Moved, {3, 0});  // its box now touches the plant's
  EXPECT_TRUE(active(kDrop));
  step();  // the next drag step sees the touch
  EXPECT_FALSE(active(kDrop));
  EXPECT_TRUE(active("/Levels/Drip/PlacedDrop"));
  EXPECT_FALSE(active("/Levels/Drip/Arrow"));
  EXPECT_TRUE(get<engine::BoxCollider>("/Levels/Drip/Sun").enabled());
}

TEST_F(Drip, LetGoElsewhereItGlidesHomeInAboutOneSecond) {
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {0, 2});
  EXPECT_EQ(drop(), Vec3(0, 2, 0.5f));
  touch(TouchPhase::Ended, {0, 2});
  EXPECT_FALSE(active("/Levels/Drip/Arrow"));
  EXPECT_FALSE(get<game::DripTask>(kDrop).detected);
  step(30);
  const Vec3 half = drop();
  EXPECT_EQ(half.z, 0.0f);  // z is 0 during the glide
  EXPECT_GT(half.x, -4.0f);
  EXPECT_LT(half.x, 0.0f);
  EXPECT_GT(half.y, 0.0f);
  step(28);
  EXPECT_EQ(drop().z, 0.0f);
  step(4);  // 62 frames: the smoothed frame times have summed past 1 s
  EXPECT_EQ(drop(), kRest);
}

TEST_F(Drip, AnyLiftOfTouchZeroStartsTheGlideEvenAtRest) {
  touch(TouchPhase::Began, {5, -3});  // nowhere near the drip
  touch(TouchPhase::Ended, {5, -3});
  step();
  EXPECT_EQ(drop(), Vec3(-4, 0, 0));  // x and y stay, z is 0 for the glide
  step(45);
  EXPECT_EQ(drop(), Vec3(-4, 0, 0));
  step(20);
  EXPECT_EQ(drop(), kRest);
}

TEST_F(Drip, APressWhileADialogCarryingDialogCheckIsShownIsIgnored) {
  obj("/Dialogs/LoseBomb").set_active(true);
  ASSERT_TRUE(AppController::_isDialogue);
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {0, 0});
  EXPECT_FALSE(get<game::DripTask>(kDrop).detected);
  EXPECT_FALSE(active("/Levels/Drip/Arrow"));
  EXPECT_EQ(grab_sounds(), 0);
  EXPECT_EQ(drop().x, -4.0f);
  touch(TouchPhase::Ended, {0, 0});
  step(70);
  obj("/Dialogs/LoseBomb").set_active(false);
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {-1, 0});
  EXPECT_TRUE(get<game::DripTask>(kDrop).detected);
  EXPECT_EQ(drop(), Vec3(-1, 0, 0.5f));
}

TEST_F(Drip, TheGrabSoundDoesNotRestartWhileItPlays) {
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Ended, {-4, 0});
  step(5);  // the clip lasts 0.5 s
  touch(TouchPhase::Began, {-4, 0});
  EXPECT_TRUE(get<game::DripTask>(kDrop).detected);
  EXPECT_EQ(grab_sounds(), 1);
  touch(TouchPhase::Ended, {-4, 0});
  step(30);
  touch(TouchPhase::Began, {-4, 0});
  EXPECT_EQ(grab_sounds(), 2);
}

TEST_F(Drip, WithTheMusicSwitchOffTheGrabIsSilent) {
  AppController::isMusic = false;
  touch(TouchPhase::Began, {-4, 0});
  EXPECT_TRUE(get<game::DripTask>(kDrop).detected);
  EXPECT_EQ(grab_sounds(), 0);
}

TEST_F(Drip, WithTwoFingersTheDripStopsFollowingAndTheFirstLiftReleasesIt) {
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {-2, 0});
  touch(TouchPhase::Began, {5, 3}, 1);
  touch(TouchPhase::Moved, {0, -2});
  EXPECT_EQ(drop(), Vec3(-2, 0, 0.5f));  // the last single-finger position
  touch(TouchPhase::Ended, {0, -2});     // finger 1 still down
  EXPECT_FALSE(get<game::DripTask>(kDrop).detected);
  EXPECT_FALSE(active("/Levels/Drip/Arrow"));
  step();
  EXPECT_EQ(drop().z, 0.0f);  // gliding
}

}  // namespace
}  // namespace leveltest
