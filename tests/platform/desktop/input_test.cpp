// The desktop's pointer path without a window: fitting the screen into a
// window, mapping window points back, the screen turning with the window's
// shape, and window events becoming one finger phase per frame.
#include "platform/core/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/finger_feed.hpp"
#include "platform/desktop/view.hpp"

namespace {

using engine::Vec2;

// Checks the arithmetic between window and game screen, and the feed that turns window events into
// touches, all on plain values. The view tests fit a screen into an output size and map points
// there and back. The feed tests keep one order per frame: events go into a FingerFeed, flush
// hands them to the Input, sample makes them the current touches, and then the touches are read.
// Feed and Input live on across the frames of a case, because what a frame shows depends on
// earlier ones.
TEST(DesktopView, FitsTheScreenWithBarsAndMapsPointsBothWays) {
  struct Case {
    const char* name;
    int out_w, out_h, screen_w, screen_h;
    float scale, x, y;
  };
  const Case cases[] = {
      {"same size", 1280, 720, 1280, 720, 1, 0, 0},
      {"square window: bars above and below", 1280, 1280, 1280, 720, 1, 0, 280},
      {"wide window: bars left and right", 2000, 720, 1280, 720, 1, 360, 0},
      {"half size", 640, 360, 1280, 720, 0.5f, 0, 0},
      {"portrait screen in a landscape window", 1280, 720, 720, 1280, 0.5625f, 437.5f, 0},
  };
  for (const Case& c : cases) {
    // The expected scale is the smaller of the two side ratios, and the spare space is split
    // evenly. The portrait case: min(1280/720, 720/1280) = 0.5625, the picture is 720 * 0.5625 =
    // 405 wide, and x = (1280 - 405) / 2 = 437.5.
    const engine::View v = engine::fit_view(c.out_w, c.out_h, c.screen_w, c.screen_h);
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.name;
    EXPECT_FLOAT_EQ(v.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(v.y, c.y) << c.name;
    // Screen corners land on the fitted rectangle's corners (y flips).
    const Vec2 bottom_left = v.to_output({0, 0});
    EXPECT_FLOAT_EQ(bottom_left.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(bottom_left.y, c.y + static_cast<float>(c.screen_h) * c.scale) << c.name;
    for (Vec2 p : {Vec2{0, 0}, Vec2{100, 50},
                   Vec2{static_cast<float>(c.screen_w), static_cast<float>(c.screen_h)}}) {
      const Vec2 back = v.to_screen(v.to_output(p));
      EXPECT_NEAR(back.x, p.x, 1e-3) << c.name;
      EXPECT_NEAR(back.y, p.y, 1e-3) << c.name;
    }
  }
  // A click in a bar maps outside the screen, so nothing there is hit.
  const engine::View v = engine::fit_view(1280, 1280, 1280, 720);
  // The bar above covers output y 0 to 280, so y = 10 lies 270 above the picture and maps to 720 +
  // 270 = 990, beyond the screen's top.
  EXPECT_GT(v.to_screen({640, 10}).y, 720);
}

TEST(DesktopView, ScreenTurnsWithTheWindowShape) {
  struct Case {
    const char* name;
    int screen_w, screen_h, win_w, win_h;
    int want_w, want_h;
    engine::Orientation want;
    bool changed;
  };
  const Case cases[] = {
      {"landscape stays", 1280, 720, 1600, 900, 1280, 720, engine::Orientation::LandscapeLeft,
       false},
      {"taller window turns it portrait", 1280, 720, 600, 900, 720, 1280,
       engine::Orientation::Portrait, true},
      {"portrait stays", 720, 1280, 500, 900, 720, 1280, engine::Orientation::Portrait, false},
      {"wider window turns it back", 720, 1280, 900, 500, 1280, 720,
       engine::Orientation::LandscapeLeft, true},
      {"a square window counts as landscape", 720, 1280, 800, 800, 1280, 720,
       engine::Orientation::LandscapeLeft, true},
  };
  for (const Case& c : cases) {
    engine::Screen s;
    s.width = c.screen_w;
    s.height = c.screen_h;
    // The two unchanged cases start from the same default Screen yet expect different
    // orientations, so the orientation has to be set even when the call reports no change.
    EXPECT_EQ(engine::follow_window_shape(s, c.win_w, c.win_h), c.changed) << c.name;
    EXPECT_EQ(s.width, c.want_w) << c.name;
    EXPECT_EQ(s.height, c.want_h) << c.name;
    EXPECT_EQ(s.orientation, c.want) << c.name;
  }
}

// Window events between frames, then what each frame's input shows.
struct FeedCase {
  const char* name;
  std::vector<std::vector<std::string>>
      bursts;                       // events before each frame: "down x", "move x", "up x"
  std::vector<std::string> frames;  // touch 0 each frame: "<phase> x", or "none"
};

// The phase is used as an index into names, so the list must keep the order of the TouchPhase
// values. Only touch 0 is described, with x cut to a whole number.
std::string describe(const engine::Input& in) {
  if (in.touch_count() == 0) return "none";
  static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
  const engine::Touch t = in.touch(0);
  return std::string(names[static_cast<int>(t.phase)]) + " " +
         std::to_string(static_cast<int>(t.position.x));
}

TEST(FingerFeed, EveryPressShowsBeganThenEndedOnePhasePerFrame) {
  const FeedCase cases[] = {
      {"press, hold, release",
       {{"down 10"}, {}, {"up 10"}, {}},
       {"began 10", "stationary 10", "ended 10", "none"}},
      {"press and release inside one frame",
       {{"down 10", "up 10"}, {}, {}},
       {"began 10", "ended 10", "none"}},
      {"press then move inside one frame keeps the press point",
       {{"down 10", "move 30"}, {}, {}},
       {"began 10", "moved 30", "stationary 30"}},
      {"many moves in a frame report the last",
       {{"down 10"}, {"move 20", "move 25", "move 40"}, {}},
       {"began 10", "moved 40", "stationary 40"}},
      {"release after moving reports where it lifted",
       {{"down 10"}, {"move 20", "up 50"}, {}},
       {"began 10", "ended 50", "none"}},
      {"moves without a press are ignored", {{"move 10"}, {"up 10"}}, {"none", "none"}},
      {"a second press before the release is reported is dropped",
       {{"down 10", "up 10", "down 20"}, {}, {}},
       {"began 10", "ended 10", "none"}},
  };
  for (const FeedCase& c : cases) {
    engine::FingerFeed feed;
    engine::Input input;
    std::vector<std::string> seen;
    // The frame count comes from the expected list; a frame with an empty burst still flushes and
    // samples, which is how "stationary" and the delayed "ended" come to show.
    for (size_t f = 0; f < c.frames.size(); ++f) {
      if (f < c.bursts.size())
        for (const std::string& ev : c.bursts[f]) {
          // The number follows the first space: "down 10" gives 10. The y is fixed at 5, since
          // these cases look at x alone.
          const float x = std::stof(ev.substr(ev.find(' ') + 1));
          if (ev.rfind("down", 0) == 0) feed.down(0, {x, 5});
          if (ev.rfind("move", 0) == 0) feed.move(0, {x, 5});
          if (ev.rfind("up", 0) == 0) feed.up(0, {x, 5});
        }
      feed.flush(input);
      input.sample();
      seen.push_back(describe(input));
    }
    EXPECT_EQ(seen, c.frames) << c.name;
  }
}

TEST(FingerFeed, FingersAreIndependentAndFreeIdsSkipHeldOnes) {
  engine::FingerFeed feed;
  engine::Input input;
  EXPECT_EQ(feed.free_id(), 0);
  feed.down(0, {10, 10});
  // Id 0 is taken as soon as down is called, before any flush.
  EXPECT_EQ(feed.free_id(), 1);
  feed.down(1, {100, 10});
  feed.flush(input);
  input.sample();
  ASSERT_EQ(input.touch_count(), 2);
  EXPECT_EQ(input.touch(1).fingerId, 1);
  EXPECT_EQ(input.touch(1).phase, engine::TouchPhase::Began);
  // The third argument makes the finger end as Cancelled instead of Ended; finger 0 gets no event
  // and so reads Stationary.
  feed.up(1, {100, 10}, true);
  feed.flush(input);
  input.sample();
  EXPECT_EQ(input.touch(0).phase, engine::TouchPhase::Stationary);
  EXPECT_EQ(input.touch(1).phase, engine::TouchPhase::Cancelled);
  feed.flush(input);
  input.sample();
  // The cancelled touch is shown for one frame and is gone in the next, after which its id 1 is
  // free again while finger 0 still holds 0.
  EXPECT_EQ(input.touch_count(), 1);
  EXPECT_EQ(feed.free_id(), 1);
}

}  // namespace
