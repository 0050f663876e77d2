// The ad manager against the emulated ad network: start-up, the single
// surviving copy, the rewards, "removeAds" and the handlers' log lines.
#include <algorithm>

#include "ads/ad_world.hpp"
#include "state/app_state.hpp"

namespace adtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

class Ads : public AdWorld {};

TEST_F(Ads, StartUpRegistersRequestsAllThreeAndMovesOnAfterTwoSeconds) {
  engine::Engine& e = launch("P-Splash");
  e.step();
  ASSERT_TRUE(game::AdManager::Instance);
  EXPECT_EQ(&game::AdManager::Instance->object(), &obj("/Ads"));
  EXPECT_TRUE(obj("/Ads").surviving());
  // The requests are already recorded after the first frame, whereas initialized() is checked
  // after the second.
  EXPECT_THAT(requests_since(0),
              ElementsAre("banner test-banner", "interstitial test-inter", "rewarded test-video"));
  for (const auto& r : net().requests()) {
    EXPECT_TRUE(r.request.child_directed);
    EXPECT_THAT(r.request.extras,
                ElementsAre(std::make_pair(std::string("color_bg"), std::string("9B30FF"))));
  }
  e.step();
  EXPECT_TRUE(net().initialized());

  // Two frames have run by now, so this stops at frames_for(2) - 1, one short of the two-second
  // mark. The three frames after it cross the mark with a little room.
  e.run_frames(frames_for(2) - 3);
  EXPECT_EQ(e.scene_name(), "P-Splash");
  e.run_frames(3);
  EXPECT_EQ(e.scene_name(), "01 Meniu");
  // The manager and the splash object came along; nothing was requested again.
  EXPECT_EQ(&game::AdManager::Instance->object(), &obj("/Ads"));
  EXPECT_TRUE(obj("/Splash").surviving());
  EXPECT_FALSE(game::AppControllerAds::PutOffLogs);  // the splash object's canshowLogs
  EXPECT_EQ(net().requests().size(), 3u);
  EXPECT_TRUE(net().overlay().banner_visible);
}

// Only values above zero count as ads removed: -1 behaves like 0. The rewarded video is requested
// in every case, because the player asks for it.
TEST_F(Ads, RemoveAdsAboveZeroRequestsOnlyTheVideo) {
  struct Case {
    int remove_ads;
    Lines requests;
    bool banner;
  } cases[] = {
      {0, {"banner test-banner", "interstitial test-inter", "rewarded test-video"}, true},
      {-1, {"banner test-banner", "interstitial test-inter", "rewarded test-video"}, true},
      {1, {"rewarded test-video"}, false},
      {9, {"rewarded test-video"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove_ads);
    preset_int("removeAds", c.remove_ads);
    start_in_menu();
    EXPECT_THAT(requests_since(0), ElementsAreArray(c.requests));
    EXPECT_EQ(net().overlay().banner_visible, c.banner);
    EXPECT_TRUE(manager().IsRewardLoaded());
    // This loop keeps one phone instead of calling reset_phone, so the running game is dropped
    // before the next case stores its own removeAds value.
    game.reset();
  }
}

// Loading the splash scene again brings a second Ads object while the first one survives. The test
// checks that the copy goes away without requesting ads, then that a reward pays 15 coins and not
// 30, which is what two sets of payout handlers would give.
TEST_F(Ads, ASecondCopyRemovesItselfAndTheFirstPaysOnce) {
  start_in_menu();
  game::AdManager* first = game::AdManager::Instance.get();
  const size_t requests = net().requests().size();
  game->load_scene("P-Splash");
  game->run_frames(2);
  EXPECT_EQ(game::AdManager::Instance.get(), first);
  int copies = 0;
  // Destroyed objects are filtered out, so a removed copy that is still listed among the roots
  // does not count.
  for (engine::SceneObject* r : game->roots())
    if (r->name == "Ads" && !r->destroyed()) ++copies;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(net().requests().size(), requests);
  // Three seconds outlast the two-second delay of the first test, so a move to the menu scheduled
  // by the copy would have happened by now.
  run_seconds(3);  // the copy scheduled no move on
  EXPECT_EQ(game->scene_name(), "P-Splash");

  game::GameManager::RewardKey = 0;
  manager().ShowRewardAD();
  game->step();
  ASSERT_TRUE(net().finish());
  game->run_frames(3);
  EXPECT_EQ(prefs().get_int("coins"), 15);
}

struct RewardCase {
  int reward_key;
  int coins_after, hints_after;
  bool dialog_closed;
};

TEST_F(Ads, AWatchedVideoPaysOnceByRewardKeyAndReloads) {
  // Each case starts from 40 coins and 2 hints. Key 0 gives 40 + 15 = 55 coins and closes the
  // dialog; 1 and -3 both give 2 + 1 = 3 hints and leave it open, so a negative key counts as a
  // hint too.
  const RewardCase cases[] = {{0, 55, 2, true}, {1, 40, 3, false}, {-3, 40, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reward_key);
    reset_phone();
    preset_int("coins", 40);
    preset_int("hints", 2);
    start_in_menu();
    game::GameManager::RewardKey = c.reward_key;
    // The test calls the manager directly, so it sets the dialog reference that a click on the
    // Watch button would otherwise set.
    game::AppController::videodialouge = &obj("/Canvas/VideoOffer");
    ASSERT_TRUE(manager().IsRewardLoaded());
    manager().ShowRewardAD();
    game->step();
    EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::RewardedVideo);
    // Taken while the video is on screen, so that only the reloads caused by the payout are
    // compared below.
    const size_t before = net().requests().size();
    // The emulated video lasts 2 seconds, so 2.5 seconds let it run out without a call to
    // finish(). The payout is thus tied to the end of the countdown, not to the closing of the ad.
    run_seconds(2.5);  // the countdown runs out: paid while still on screen
    EXPECT_EQ(prefs().get_int("coins"), c.coins_after);
    EXPECT_EQ(prefs().get_int("hints"), c.hints_after);
    EXPECT_EQ(active("/Canvas/VideoOffer"), !c.dialog_closed);
    // Requested twice in a row, then the interstitial.
    EXPECT_THAT(requests_since(before), ElementsAre("rewarded test-video", "rewarded test-video",
                                                    "interstitial test-inter"));
    ASSERT_TRUE(net().finish());  // closing after the payout pays nothing more
    run_seconds(1);
    EXPECT_EQ(prefs().get_int("coins"), c.coins_after);
    EXPECT_EQ(prefs().get_int("hints"), c.hints_after);
  }
}

// Both counters start at the largest int, so adding 15 coins or 1 hint overflows. The stored value
// has to stay put instead of turning negative.
TEST_F(Ads, ARewardAtTheIntLimitStaysThereWithOneLine) {
  struct Case {
    int reward_key;
    const char* key;
    const char* line;
  } cases[] = {
      {0, "coins", "coins: 2147483647 + 15 is past the counter's limit, kept at 2147483647"},
      {1, "hints", "hints: 2147483647 + 1 is past the counter's limit, kept at 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    reset_phone();
    preset_int(c.key, 2147483647);
    start_in_menu();
    game::GameManager::RewardKey = c.reward_key;
    manager().ShowRewardAD();
    game->step();
    // Marked once the video is up, so the lines compared come from the payout and what follows it.
    const size_t mark = log_mark();
    ASSERT_TRUE(net().finish());
    game->run_frames(2);
    EXPECT_EQ(prefs().get_int(c.key), 2147483647);
    const Lines lines = game_lines_since(mark);
    // Counts one exact line instead of matching the whole list, because the ad handlers write
    // their own lines in the same stretch. A count of 2 would mean that the reward was paid twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
  }
}

TEST_F(Ads, AVideoClosedEarlyPaysNothingAndIsNotRequestedAgain) {
  start_in_menu();
  game::AppController::videodialouge = &obj("/Canvas/VideoOffer");
  manager().ShowRewardAD();
  game->step();
  const size_t before = net().requests().size();
  ASSERT_TRUE(net().skip());
  run_seconds(1);
  EXPECT_EQ(prefs().get_int("coins"), 0);
  EXPECT_TRUE(active("/Canvas/VideoOffer"));
  EXPECT_TRUE(requests_since(before).empty());
  EXPECT_FALSE(manager().IsRewardLoaded() && net().rewarded_video().is_loaded());
}

// With no video to fill, ShowRewardAD puts up an interstitial and sets RewardInterstitial, which
// makes the close of that ad pay. An interstitial has no reward event of its own, so watching it
// through and closing it early must give the same result.
TEST_F(Ads, AStandInInterstitialPaysWhenItClosesNotWhenItOpens) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "closed early");
    new_phone();
    device(R"({"ads": {"load_delay": 0.5, "fill": {"rewarded": false}}})");
    start_in_menu();
    game::GameManager::RewardKey = 0;
    game::AppController::videodialouge = &obj("/Canvas/VideoOffer");
    // True on the strength of the interstitial alone, as the rewarded fill is off.
    ASSERT_TRUE(manager().IsRewardLoaded());
    size_t before = net().requests().size();
    manager().ShowRewardAD();
    EXPECT_TRUE(game::AppController::RewardInterstitial);
    // Showing an interstitial requests its successor within the same call, before a frame has run.
    EXPECT_THAT(requests_since(before), ElementsAre("interstitial test-inter"));
    run_seconds(1);
    EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::Interstitial);
    EXPECT_EQ(prefs().get_int("coins"), 0);
    EXPECT_TRUE(active("/Canvas/VideoOffer"));

    before = net().requests().size();
    const size_t mark = log_mark();
    ASSERT_TRUE(watched ? net().finish() : net().skip());
    game->run_frames(2);
    EXPECT_EQ(prefs().get_int("coins"), 15);
    EXPECT_FALSE(game::AppController::RewardInterstitial);
    EXPECT_FALSE(active("/Canvas/VideoOffer"));
    EXPECT_THAT(requests_since(before),
                ElementsAre("rewarded test-video", "interstitial test-inter"));
    // Two frames are far shorter than the half-second load delay, so no loaded or failed line of
    // the new requests can slip into this list.
    EXPECT_THAT(game_lines_since(mark), ElementsAre("HandleInterstitialClosed event received"));
    // Gives the reloads time to finish and shows that they do not pay a second time.
    run_seconds(1);
    EXPECT_EQ(prefs().get_int("coins"), 15);
  }
}

// A stand-in the network refuses to show (another ad is up) must not arm the
// reward: neither the ad already on screen nor the next ordinary interstitial
// may pay for it.
TEST_F(Ads, AStandInRefusedWhileAnotherAdIsUpPaysNothing) {
  // In the first case the first call uses up the video, so the second call falls back to the
  // interstitial while the video is still on screen. In the second case there is no video at all,
  // and the ad in the way is itself an interstitial.
  struct Case {
    const char* on_screen;  // what the first call put up
    bool video_fill;
    int coins_after;  // the video pays its own 15; an interstitial nothing
  } cases[] = {{"rewarded video", true, 15}, {"ordinary interstitial", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on_screen);
    new_phone();
    device(std::string(R"({"ads": {"load_delay": 0.5, "video_seconds": 2, "fill": {"rewarded": )") +
           (c.video_fill ? "true" : "false") + "}}}");
    start_in_menu();
    game::GameManager::RewardKey = 0;
    if (c.video_fill)
      manager().ShowRewardAD();  // the first tap of a double tap on Watch
    else
      manager().ShowInterstitial();  // the ad of a level change
    // 0.6 seconds is longer than the 0.5 second load but shorter than the 2 second video. The
    // first ad is therefore still up and an interstitial is ready, which leaves the ad on screen
    // as the reason for the refusal.
    run_seconds(0.6);                // the next interstitial has loaded meanwhile
    ASSERT_TRUE(full_screen_ad());
    ASSERT_TRUE(net().latest_interstitial()->is_loaded());

    manager().ShowRewardAD();  // refused: the network has an ad on screen
    EXPECT_FALSE(game::AppController::RewardInterstitial);
    ASSERT_TRUE(net().finish());
    run_seconds(1);
    EXPECT_EQ(prefs().get_int("coins"), c.coins_after);

    // A flag left armed by the refused call would show up here: closing this ordinary interstitial
    // would pay 15 more, giving 30 coins in the first case and 15 in the second.
    manager().ShowInterstitial();  // moving on a level
    game->step();
    ASSERT_EQ(net().overlay().full, engine::AdOverlay::Full::Interstitial);
    ASSERT_TRUE(net().finish());
    run_seconds(1);
    EXPECT_EQ(prefs().get_int("coins"), c.coins_after);
  }
}

TEST_F(Ads, AnInterstitialShownAsSuchPaysNothingAndIsReplacedAtOnce) {
  start_in_menu();
  game::GameManager::RewardKey = 0;
  const size_t before = net().requests().size();
  manager().ShowInterstitial();
  EXPECT_THAT(requests_since(before), ElementsAre("interstitial test-inter"));
  game->step();
  EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::Interstitial);
  ASSERT_TRUE(net().finish());
  run_seconds(1);
  EXPECT_EQ(prefs().get_int("coins"), 0);
  EXPECT_EQ(prefs().get_int("hints"), 0);
  EXPECT_FALSE(game::AppController::RewardInterstitial);
}

TEST_F(Ads, ShowInterstitialWithNothingLoadedShowsAndRequestsNothing) {
  // Rewrites the whole device file before the launch. Settings from reset_phone that are not
  // repeated here, such as video_seconds, are dropped rather than merged.
  device(R"({"ads": {"load_delay": 0.5, "fill": {"interstitial": false}}})");
  start_in_menu();
  const size_t before = net().requests().size();
  manager().ShowInterstitial();
  game->step();
  EXPECT_FALSE(full_screen_ad());
  // A failed interstitial is not retried by asking to show it; the call leaves the request list as
  // it was.
  EXPECT_TRUE(requests_since(before).empty());
}

// With neither a video nor an interstitial loaded, ShowRewardAD must leave RewardInterstitial
// false. Otherwise a later ordinary interstitial would pay for a reward that was never shown.
TEST_F(Ads, NothingToShowForARewardIsOnlyLogged) {
  device(
      R"({"ads": {"load_delay": 0.5, "fill": {"banner": false, "interstitial": false, "rewarded": false}}})");
  preset_int("coins", 3);
  start_in_menu();
  EXPECT_FALSE(manager().IsRewardLoaded());
  const size_t mark = log_mark();
  const size_t before = net().requests().size();
  manager().ShowRewardAD();
  game->step();
  EXPECT_THAT(game_lines_since(mark), ElementsAre("No video avaible!"));
  EXPECT_FALSE(full_screen_ad());
  EXPECT_FALSE(game::AppController::RewardInterstitial);
  EXPECT_TRUE(requests_since(before).empty());
  EXPECT_EQ(prefs().get_int("coins"), 3);
}

TEST_F(Ads, WithAdsRemovedTheVideoStillPaysAndAnInterstitialCanOnlyStandIn) {
  preset_int("removeAds", 1);
  start_in_menu();
  EXPECT_FALSE(net().overlay().banner_visible);
  manager().ShowInterstitial();  // no interstitial object yet
  game->step();
  EXPECT_FALSE(full_screen_ad());

  game::GameManager::RewardKey = 1;
  manager().ShowRewardAD();
  game->step();
  // The reloads after this reward find no video to fill.
  net().set_fill(engine::AdKind::Rewarded, false);
  ASSERT_TRUE(net().finish());
  run_seconds(1);
  EXPECT_EQ(prefs().get_int("hints"), 1);
  // This interstitial was requested by the reload after the reward, even though removeAds is set;
  // start-up requested none.
  ASSERT_TRUE(net().latest_interstitial());
  EXPECT_TRUE(net().latest_interstitial()->is_loaded());

  // An interstitial is loaded at this point, so it is removeAds that keeps it off the screen,
  // unlike the first call, which had no interstitial object to show.
  const size_t before = net().requests().size();
  manager().ShowInterstitial();
  game->step();
  EXPECT_FALSE(full_screen_ad());
  EXPECT_TRUE(requests_since(before).empty());

  // The video failed to reload, so this is true only because of the interstitial, and the second
  // hint comes from closing it.
  ASSERT_TRUE(manager().IsRewardLoaded());
  manager().ShowRewardAD();
  game->step();
  EXPECT_EQ(net().overlay().full, engine::AdOverlay::Full::Interstitial);
  ASSERT_TRUE(net().finish());
  game->run_frames(2);
  EXPECT_EQ(prefs().get_int("hints"), 2);
  EXPECT_FALSE(net().overlay().banner_visible);
}

TEST_F(Ads, AHiddenBannerStaysHiddenUntilShownAnew) {
  start_in_menu();
  ASSERT_TRUE(net().overlay().banner_visible);
  // The two seconds that follow check that nothing brings the hidden banner back on its own.
  manager().HideAdmobBanner();
  run_seconds(2);
  EXPECT_FALSE(net().overlay().banner_visible);

  const size_t before = net().requests().size();
  // Showing the banner again requests a new one, so it appears only after the half-second load:
  // not yet after one frame, but after a further 0.6 seconds.
  manager().ShowAdmobBanner();
  EXPECT_THAT(requests_since(before), ElementsAre("banner test-banner"));
  game->step();
  EXPECT_FALSE(net().overlay().banner_visible);  // still loading
  run_seconds(0.6);
  EXPECT_TRUE(net().overlay().banner_visible);

  // HideAd has to destroy the banner object as well as take it off the screen, which the last line
  // checks on the network's side.
  manager().HideAd();
  game->step();
  EXPECT_FALSE(net().overlay().banner_visible);
  ASSERT_TRUE(net().latest_banner());
  EXPECT_TRUE(net().latest_banner()->destroyed());
}

// ElementsAre compares in order, so swapping the two loads would fail this test even though both
// requests were made.
TEST_F(Ads, LoadAllAdsRequestsVideoThenInterstitial) {
  start_in_menu();
  const size_t before = net().requests().size();
  manager().LoadAllADS();
  EXPECT_THAT(requests_since(before),
              ElementsAre("rewarded test-video", "interstitial test-inter"));
}

// The seventeen are five banner, five interstitial and seven video events. The banner and
// interstitial failures are left to LoadFailuresLogTheNetworksMessage, and the rewarded event is
// seen only through its lack of a line. Each block sets a new mark, so its list holds just the
// lines of its own actions.
TEST_F(Ads, TheSeventeenHandlersWriteTheirLines) {
  launch("P-Splash");
  game->step();
  size_t mark = log_mark();
  // Just past the 0.5 second load delay and well before the splash moves on, so this stretch holds
  // one loaded line for each of the three ads.
  run_seconds(0.6);
  EXPECT_THAT(
      game_lines_since(mark),
      ElementsAre("HandleAdLoaded event received.", "HandleInterstitialLoaded event received.",
                  "Admob vorel HandleRewardBasedVideoLoaded event received."));

  mark = log_mark();
  ASSERT_TRUE(net().click());  // the banner
  game->run_frames(2);
  EXPECT_THAT(game_lines_since(mark),
              ElementsAre("HandleAdOpened event received", "HandleAdLeftApplication event received",
                          "HandleAdClosed event received"));

  // Only six frames pass in this block. The interstitial requested when this one is shown is
  // therefore still loading, and its loaded line lands in the next block.
  mark = log_mark();
  manager().ShowInterstitial();
  game->run_frames(2);
  ASSERT_TRUE(net().click());
  game->run_frames(2);
  ASSERT_TRUE(net().finish());
  game->run_frames(2);
  EXPECT_THAT(game_lines_since(mark),
              ElementsAre("HandleInterstitialOpened event received",
                          "HandleInterstitialLeftApplication event received",
                          "HandleInterstitialClosed event received"));

  mark = log_mark();
  // Switched off after the video has loaded, so that video can still be shown and only the later
  // reloads fail.
  net().set_fill(engine::AdKind::Rewarded, false);  // the reloads after the reward fail
  manager().ShowRewardAD();
  game->run_frames(2);
  ASSERT_TRUE(net().click());
  game->run_frames(2);
  ASSERT_TRUE(net().finish());  // the rewarded event itself writes no line
  game->run_frames(2);
  // Lets the pending loads end. Without this wait the list would stop at the video's closed line.
  run_seconds(0.6);
  // The interstitial requested when the last one showed loads meanwhile. The
  // reward requests the video twice; the second load supersedes the first,
  // so the network reports one failure; then RewardPlayer's interstitial loads.
  EXPECT_THAT(
      game_lines_since(mark),
      ElementsAre("Admob vorel HandleRewardBasedVideoOpened event received",
                  "Admob vorel HandleRewardBasedVideoStarted event received",
                  "Admob vorel HandleRewardBasedVideoLeftApplication event received",
                  "Admob vorel HandleRewardBasedVideoClosed event received",
                  "HandleInterstitialLoaded event received.",
                  "Admob vorel HandleRewardBasedVideoFailedToLoad event received with message: "
                  "No fill today",
                  "AdMob Rewarded Video Failed to Load",
                  "HandleInterstitialLoaded event received."));
}

// The custom message shows that the text is passed on from the network and not fixed in the
// handlers. A failed video writes two lines, the first with that message and the second without
// it.
TEST_F(Ads, LoadFailuresLogTheNetworksMessage) {
  device(R"({"ads": {"load_delay": 0.5, "failure_message": "Too many requests",
             "fill": {"banner": false, "interstitial": false, "rewarded": false}}})");
  launch("P-Splash");
  game->step();
  const size_t mark = log_mark();
  run_seconds(0.6);
  EXPECT_THAT(
      game_lines_since(mark),
      ElementsAre("HandleFailedToReceiveAd event received with message: Too many requests",
                  "HandleInterstitialFailedToLoad event received with message: Too many requests",
                  "Admob vorel HandleRewardBasedVideoFailedToLoad event received with message: "
                  "Too many requests",
                  "AdMob Rewarded Video Failed to Load"));
  EXPECT_FALSE(manager().IsRewardLoaded());
}

}  // namespace
}  // namespace adtest
