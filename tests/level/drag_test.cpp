// Drag-and-drop: items that belong on a marked place (DragItmes) and tools
// that wipe or drop their cavities (DragableItemsOne).
#include "level/drag_itmes.hpp"
#include "level/dragable_items_one.hpp"
#include "level/level_world.hpp"

namespace leveltest {
namespace {

using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;
using game::AppController;

constexpr int kPartnersFound = 15;  // frames: the partners are looked up 0.2 s after start

class DragItems : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    open();
  }
  void open() {
    play(kDrag);
    step(kPartnersFound);
  }
  // Finger 0 down at `from`, moved to `to`, lifted there: three frames.
  void drag(Vec2 from, Vec2 to) {
    touch(TouchPhase::Began, from);
    touch(TouchPhase::Moved, to);
    touch(TouchPhase::Ended, to);
  }
  Vec3 at(const std::string& path) { return obj(path).position(); }
};

TEST_F(DragItems, AnItemWhoseBoxTouchesItsPlaceIsPlacedAndOneBesideItGlidesHome) {
  struct Case {
    float drop_x;  // the place's box spans 3.5 to 4.5; the item is one unit wide
    bool placed;
  } cases[] = {{3.0f, true},
               {3.0f - 1.0f / 64, false},
               {4.0f, true},
               {5.0f, true},
               {5.0f + 1.0f / 64, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drop_x);
    fresh();
    open();
    const engine::Ref<engine::SceneObject> star = &obj("/Levels/Drag/Star");
    drag({-4, 0}, {c.drop_x, 0});
    EXPECT_EQ(!star, c.placed);
    EXPECT_EQ(get<engine::SpriteRenderer>("/Levels/Drag/Star Final").enabled(), c.placed);
    EXPECT_EQ(get<engine::SpriteRenderer>("/Levels/Drag/Star D").enabled(), !c.placed);
    EXPECT_EQ(obj("/Levels/Drag/Hand").local_scale(), c.placed ? Vec3(0, 0, 0) : Vec3(1, 1, 1));
    if (!c.placed) {
      EXPECT_TRUE(get<game::DragItmes>("/Levels/Drag/Star").canMove);
      step(12);
      EXPECT_FALSE(get<game::DragItmes>("/Levels/Drag/Star").canMove);
      EXPECT_LT(at("/Levels/Drag/Star").x, -3.9f);  // nearly home: the last step leaves a rest
    }
  }
}

TEST_F(DragItems, TheGlideCoversAGrowingFractionPerFrameAndBlocksTheFinger) {
  // Moon: speed 0.25, at rest at (-4, -2.5), with no partners to be placed on.
  drag({-4, -2.5f}, {0, -2.5f});
  step();  // factor 0
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(0, -2.5f, 0));
  touch(TouchPhase::Began, {-1, -2.5f});  // factor 0.25: to -1; the finger is ignored
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-1, -2.5f, 0));
  touch(TouchPhase::Ended, {-1, -2.5f});  // factor 0.5
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-2.5f, -2.5f, 0));
  step();  // factor 0.75
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-3.625f, -2.5f, 0));
  step();  // timer reached 1: the glide ends where the last step put it
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-3.625f, -2.5f, 0));
  EXPECT_FALSE(get<game::DragItmes>("/Levels/Drag/Moon").canMove);
  touch(TouchPhase::Began, {-3.625f, -2.5f});
  touch(TouchPhase::Moved, {-2, 1});
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-2, 1, 0));
}

TEST_F(DragItems, TheGrabKeepsTheOffsetBetweenItemAndFinger) {
  touch(TouchPhase::Began, {-4.25f, 0.25f});
  touch(TouchPhase::Moved, {1, 1});
  EXPECT_EQ(at("/Levels/Drag/Star"), Vec3(1.25f, 0.75f, 0));
}

TEST_F(DragItems, WithADialogShownNothingIsGrabbedButAGlideFinishes) {
  drag({-4, -2.5f}, {0, -2.5f});
  AppController::isDialogue = true;
  step(6);
  EXPECT_EQ(at("/Levels/Drag/Moon"), Vec3(-3.625f, -2.5f, 0));
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {0, 0});
  EXPECT_EQ(at("/Levels/Drag/Star"), Vec3(-4, 0, 0));
}

TEST_F(DragItems, ASecondFingerStopsTheFollowAndOnlyALoneLiftReleases) {
  touch(TouchPhase::Began, {-4, 0});
  touch(TouchPhase::Moved, {-2, 0});
  touch(TouchPhase::Began, {5, -3}, 1);
  touch(TouchPhase::Moved, {0, 0});
  EXPECT_EQ(at("/Levels/Drag/Star"), Vec3(-2, 0, 0));
  touch(TouchPhase::Ended, {5, -3}, 1);  // still two touches in this frame
  EXPECT_EQ(at("/Levels/Drag/Star"), Vec3(-2, 0, 0));
  step();  // finger 0 alone again: the item catches up
  EXPECT_EQ(at("/Levels/Drag/Star"), Vec3(0, 0, 0));
  EXPECT_FALSE(get<game::DragItmes>("/Levels/Drag/Star").canMove);
  touch(TouchPhase::Ended, {0, 0});
  EXPECT_TRUE(get<game::DragItmes>("/Levels/Drag/Star").canMove);
}

class Tools : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    play(kTools);
  }
  void open() { play(kTools); }
  float alpha(const std::string& path) { return get<engine::SpriteRenderer>(path).color.a; }
  void put(const std::string& path, Vec3 local) { obj(path).set_local_position(local); }
};

TEST_F(Tools, WipingTakesAlphaOffEveryFrameOfOverlapWithoutClamping) {
  struct Case {
    const char* cavity;
    Vec3 at;
    float per_frame;  // 0.04 when the cavity has a child to show
    const char* child;
  } cases[] = {{"/Levels/Tools/DirtA", {0.9f, 2.9f, 0}, 0.02f, nullptr},
               {"/Levels/Tools/DirtB", {3, 2, 0}, 0.04f, "/Levels/Tools/DirtB/Shine"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cavity);
    fresh();
    open();
    put("/Levels/Tools/Sponge", c.at);  // held or not, the tool works where it lies
    step(25);
    EXPECT_NEAR(alpha(c.cavity), 1 - 25 * c.per_frame, 1e-4);
    if (c.child) {
      EXPECT_TRUE(active(c.child));
    }
    step(25);
    EXPECT_NEAR(alpha(c.cavity), 1 - 50 * c.per_frame, 1e-4);
    step(10);
    EXPECT_NEAR(alpha(c.cavity), 1 - 60 * c.per_frame, 1e-4);
    EXPECT_LT(alpha(c.cavity), 0);
  }
  EXPECT_EQ(alpha("/Levels/Tools/DirtA"), 1.0f);  // the last case's sponge never touched A
}

TEST_F(Tools, DroppingLetsEachOverlappedCavityFallFromItsFirstOverlap) {
  auto& nut1 = get<engine::RigidBody>("/Levels/Tools/Nut1");
  auto& nut2 = get<engine::RigidBody>("/Levels/Tools/Nut2");
  put("/Levels/Tools/Stick", {-1, -2, 0});  // touches Nut1's box
  step();
  EXPECT_EQ(nut1.gravityScale, 1.0f);
  EXPECT_EQ(nut2.gravityScale, 0.0f);
  step(10);
  EXPECT_LT(obj("/Levels/Tools/Nut1").position().y, -2.0f);
  EXPECT_EQ(obj("/Levels/Tools/Nut2").position().y, -2.0f);
  put("/Levels/Tools/Stick", {3, -2.5f, 0});
  step();
  EXPECT_EQ(nut2.gravityScale, 1.0f);
  EXPECT_EQ(alpha("/Levels/Tools/Nut2"), 1.0f);  // the dropping mode does not wipe
}

TEST_F(Tools, TheToolShowsItsMarkWhileHeldAndAnyLoneFingerDragsItDuringTheGlide) {
  touch(TouchPhase::Began, {-5, 2});
  EXPECT_TRUE(active("/Levels/Tools/SpongeGlow"));
  touch(TouchPhase::Moved, {-2, 2});
  touch(TouchPhase::Ended, {-2, 2});
  EXPECT_FALSE(active("/Levels/Tools/SpongeGlow"));
  step(2);
  touch(TouchPhase::Began, {2, -1});  // nowhere near the tool
  EXPECT_EQ(obj("/Levels/Tools/Sponge").position(), Vec3(2, -1, 0));
  touch(TouchPhase::Moved, {1, -2});
  EXPECT_EQ(obj("/Levels/Tools/Sponge").position(), Vec3(1, -2, 0));
  touch(TouchPhase::Ended, {1, -2});
  EXPECT_FALSE(active("/Levels/Tools/SpongeGlow"));
  step(30);
  EXPECT_EQ(obj("/Levels/Tools/Sponge").local_position(), Vec3(-5, 2, 0));  // snapped home
  touch(TouchPhase::Began, {2, -1});  // the glide is over: a finger elsewhere does nothing
  touch(TouchPhase::Moved, {1, 1});
  EXPECT_EQ(obj("/Levels/Tools/Sponge").local_position(), Vec3(-5, 2, 0));
}

TEST_F(Tools, WithADialogShownTheToolCannotBeGrabbedButKeepsWiping) {
  AppController::isDialogue = true;
  touch(TouchPhase::Began, {-5, 2});
  touch(TouchPhase::Moved, {0, 2});
  EXPECT_EQ(obj("/Levels/Tools/Sponge").position(), Vec3(-5, 2, 0));
  EXPECT_FALSE(active("/Levels/Tools/SpongeGlow"));
  put("/Levels/Tools/Sponge", {0, 2, 0});
  step(5);
  EXPECT_NEAR(alpha("/Levels/Tools/DirtA"), 0.9f, 1e-5);
}

}  // namespace
}  // namespace leveltest
