// The menu's music switch silences the music the player hears at once, and
// the music that the level scene starts does not play over the menu's when
// the player comes back (the shipped scenes, as the game runs them).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/registry.hpp"
#include "platform/headless/driver.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace {

// How many audio sources are playing the background music now.
int music_playing(engine::Engine& e) {
  int n = 0;
  std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* a = dynamic_cast<const engine::AudioSource*>(c.get());
          a && a->clip && a->clip->path == "sounds/music.ogg" && a->is_playing())
        ++n;
    for (const engine::SceneObject* ch : o.children()) walk(*ch);
  };
  for (const engine::SceneObject* r : e.roots()) walk(*r);
  return n;
}

TEST(MusicSwitch, SilencesTheMusicAtOnceAndOneMusicPlaysAfterALevel) {
  testsupport::TempDir phone;
  engine::Registry::instance().reset_statics();
  app::Options o;
  o.device_root = phone.path();
  o.scene = "01 Meniu";
  std::string error;
  auto e = app::boot(o, error);
  ASSERT_TRUE(e) << error;
  std::ostringstream replies;
  engine::Driver driver(*e, replies);
  e->run_frames(5);
  EXPECT_EQ(music_playing(*e), 1) << "the menu plays its music";

  driver.execute("tap-object /Music");
  driver.execute("frames 2");
  EXPECT_EQ(music_playing(*e), 0) << "switched off: silent at once";
  EXPECT_EQ(engine::prefs().get_int("music"), 1);
  driver.execute("tap-object /Music");
  driver.execute("frames 2");
  EXPECT_EQ(music_playing(*e), 1) << "switched on again";

  // A level starts the music that outlives scenes; back in the menu there is
  // still one music, and the switch silences it.
  game::AppController::levelNum = 0;
  e->load_scene("gameplay");
  e->run_frames(5);
  EXPECT_EQ(music_playing(*e), 1) << "the level's music";
  e->load_scene("01 Meniu");
  e->run_frames(5);
  EXPECT_EQ(music_playing(*e), 1) << "back in the menu";
  driver.execute("tap-object /Music");
  driver.execute("frames 2");
  EXPECT_EQ(music_playing(*e), 0) << "the switch silences what plays";
}

}  // namespace
