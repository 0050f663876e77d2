// The video-offer dialog (RewardAD) in the main menu of the ads fixture.
#include <sstream>

#include "ads/ad_world.hpp"
#include "platform/headless/driver.hpp"
#include "state/app_state.hpp"

namespace adtest {
namespace {

using ::testing::ElementsAre;

class VideoOffer : public AdWorld {
 protected:
  // Clicks the button in the scene, so the dialog's own script runs and not just the ad manager.
  void watch() { click("/Canvas/VideoOffer/Watch/WatchButton"); }
};

TEST_F(VideoOffer, NoVideoAndNoInterstitialSwitchesToTheNoVideoFrame) {
  device(R"({"ads": {"load_delay": 0.5, "fill": {"interstitial": false, "rewarded": false}}})");
  start_in_menu();
  // A value the dialog does not set itself. If it is still 4 afterwards, the click stopped before
  // preparing a reward, which would have set it to 0.
  game::GameManager::RewardKey = 4;
  watch();
  game->step();
  EXPECT_TRUE(active("/Canvas/VideoOffer"));
  EXPECT_FALSE(active("/Canvas/VideoOffer/Watch"));
  EXPECT_TRUE(active("/Canvas/VideoOffer/NoVideo"));
  EXPECT_FALSE(full_screen_ad());
  EXPECT_EQ(game::GameManager::RewardKey, 4);
  EXPECT_FALSE(game::AppController::videodialouge);
  // ShowRewardAD writes this line when it finds nothing to show, so its absence means that the
  // dialog checked first and did not call it.
  EXPECT_FALSE(engine::log().contains("No video avaible!"));
}

TEST_F(VideoOffer, AVideoPaysFifteenCoinsAndClosesTheDialog) {
  preset_int("coins", 5);
  start_in_menu();
  game::GameManager::RewardKey = 1;  // left over from a hint video
  watch();
  // The click itself sets the key to 0, before the next frame. With the old 1 the video would have
  // paid a hint; instead it gives 5 + 15 = 20 coins.
  EXPECT_EQ(game::GameManager::RewardKey, 0);
  EXPECT_EQ(game::AppController::videodialouge.get(), &obj("/Canvas/VideoOffer"));
  game->step();
  EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::RewardedVideo);
  EXPECT_TRUE(active("/Canvas/VideoOffer"));  // open while the video plays
  ASSERT_TRUE(net().finish());
  game->run_frames(2);
  EXPECT_EQ(prefs().get_int("coins"), 20);
  EXPECT_EQ(prefs().get_int("hints"), 0);
  EXPECT_FALSE(active("/Canvas/VideoOffer"));
}

TEST_F(VideoOffer, OnlyAnInterstitialStandsInAndPaysWhenItCloses) {
  device(R"({"ads": {"load_delay": 0.5, "fill": {"rewarded": false}}})");
  start_in_menu();
  watch();
  game->step();
  EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::Interstitial);
  EXPECT_TRUE(active("/Canvas/VideoOffer/Watch"));
  EXPECT_EQ(prefs().get_int("coins"), 0);
  ASSERT_TRUE(net().skip());
  game->run_frames(2);
  EXPECT_EQ(prefs().get_int("coins"), 15);
  EXPECT_FALSE(active("/Canvas/VideoOffer"));
}

// The offer must remain usable after an early close, so the dialog neither closes nor switches to
// its no-video frame.
TEST_F(VideoOffer, AVideoClosedEarlyLeavesTheDialogOpenOnItsWatchFrame) {
  start_in_menu();
  watch();
  game->step();
  ASSERT_TRUE(net().skip());
  run_seconds(1);
  EXPECT_TRUE(active("/Canvas/VideoOffer/Watch"));
  EXPECT_FALSE(active("/Canvas/VideoOffer/NoVideo"));
  EXPECT_EQ(prefs().get_int("coins"), 0);
}

TEST_F(VideoOffer, WithoutAnAdManagerItShowsTheNoVideoFrame) {
  // The menu opened on its own: no splash, so no ad manager. A missing
  // object counts as not loaded, like an empty network.
  launch("01 Meniu");
  game->step();
  ASSERT_FALSE(game::AdManager::Instance);
  const size_t mark = log_mark();
  watch();
  // No frame has run since the click, so the switch of frames checked below takes place inside the
  // click itself.
  EXPECT_THAT(game_lines_since(mark), ::testing::IsEmpty());  // no exception line
  EXPECT_TRUE(active("/Canvas/VideoOffer"));
  EXPECT_FALSE(active("/Canvas/VideoOffer/Watch"));
  EXPECT_TRUE(active("/Canvas/VideoOffer/NoVideo"));
  EXPECT_FALSE(game::AppController::videodialouge);
}

// Plays the whole offer through text commands. 130 frames carry the game past the two-second
// splash, and 40 frames outlast the half-second reload. The countdown of 1.98 is the 2-second
// video less one frame. The 6 requests are three at start-up, then two for the video and one for
// the interstitial after the payout.
TEST_F(VideoOffer, DrivenFromTheHeadlessDriver) {
  launch("P-Splash");
  std::ostringstream out;
  engine::Driver driver(*game, out);
  std::istringstream script(R"(frames 130
scene
ads state
click /Canvas/VideoOffer/Watch/WatchButton
frames 1
ads state
ads finish
frames 2
pref coins
active /Canvas/VideoOffer
ads fill rewarded off
frames 40
call /Ads AdManager.IsRewardLoaded
ads requests
)");
  ASSERT_EQ(driver.run(script), 0) << out.str();
  std::vector<std::string> lines;
  std::istringstream replies(out.str());
  // Only the commands that ask for something reply, one line each; frames, click, ads finish and
  // ads fill add none, which leaves seven lines to compare.
  for (std::string l; std::getline(replies, l);) lines.push_back(l);
  EXPECT_THAT(
      lines,
      ElementsAre("01 Meniu",
                  "banner=loaded visible=true interstitial=loaded rewarded=loaded showing=none "
                  "countdown=0.00",
                  "banner=loaded visible=true interstitial=loaded rewarded=none showing=rewarded "
                  "countdown=1.98",
                  "int 15", "false",
                  "true",  // the video failed to reload; the new interstitial stands in
                  "6 last: interstitial test-inter child-directed=true color_bg=9B30FF"));
}

}  // namespace
}  // namespace adtest
