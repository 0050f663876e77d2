/*
 * Checks how the window's size and full-screen flag are read from text, and how they survive a
 * save and a load. Parsing is all or nothing: a text with one bad, missing or unknown entry yields
 * 0, 0 and false, and a width of 0 therefore stands for "nothing kept".
 */
#include "app/window_placement.hpp"

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(WindowPlacement, KeptBetweenRunsAndNothingOddIsBelieved) {
  const struct {
    const char* text;
    int width, height;
    bool fullscreen;
  } cases[] = {
      {"width=1280\nheight=720\nfullscreen=0\n", 1280, 720, false},
      {"fullscreen=1\nheight=900\nwidth=1600\n", 1600, 900, true},
      {"width=1280\nheight=720\n", 0, 0, false},                 // a key missing
      {"width=1280\nheight=720\nfullscreen=2\n", 0, 0, false},   // not a yes or no
      {"width=20\nheight=720\nfullscreen=0\n", 0, 0, false},     // thinner than any window
      {"width=99999\nheight=720\nfullscreen=0\n", 0, 0, false},  // wider than any display
      {"width=1280 \nheight=720\nfullscreen=0\n", 0, 0, false},  // trailing junk
      {"width=1280\nheight=720\nfullscreen=0\ncolour=red\n", 0, 0, false},
      {"\x89PNG\r\n", 0, 0, false},
  };
  // Good fields next to a bad one are dropped too: width=20 with height=720 gives a height of 0,
  // not 720.
  for (const auto& c : cases) {
    const app::WindowPlacement p = app::parse_window_placement(c.text);
    EXPECT_EQ(p.width, c.width) << c.text;
    EXPECT_EQ(p.height, c.height) << c.text;
    EXPECT_EQ(p.fullscreen, c.fullscreen) << c.text;
  }

  testsupport::TempDir dir("pr-window");
  const auto file = dir.path() / "window.txt";
  EXPECT_EQ(app::load_window_placement(file).width, 0) << "none kept yet";
  ASSERT_TRUE(app::save_window_placement(file, {1024, 600, true}));
  const app::WindowPlacement back = app::load_window_placement(file);
  EXPECT_EQ(back.width, 1024);
  EXPECT_EQ(back.height, 600);
  EXPECT_TRUE(back.fullscreen);
  EXPECT_FALSE(app::save_window_placement(file, {0, 0, false})) << "no size, nothing kept";
  // This replaces the good 1024x600 file, so the 0 below comes from rejecting the text and not
  // from a missing file.
  dir.write("window.txt", "garbage");
  EXPECT_EQ(app::load_window_placement(file).width, 0);
  EXPECT_TRUE(engine::log().contains("is malformed"));
}

}  // namespace
