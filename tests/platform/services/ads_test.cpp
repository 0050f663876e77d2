/*
 * Drives the engine's ad service from the outside: each test builds a World from a JSON
 * configuration, creates or fetches ad objects, calls load or show on them, and then steps frames.
 * What comes back is checked in two places: the callbacks, which Recorder gathers into one ordered
 * list, and the overlay state, which tells what is on screen. The two move at different times,
 * since the overlay changes within show, hide or close while callbacks wait for a later frame. A
 * test therefore has to attach its handlers and load first, and run at least one frame before it
 * expects an event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/ads.hpp"
#include "platform/services/services_world.hpp"

namespace {

using engine::AdKind;
using engine::AdOverlay;
using engine::AdPosition;
using engine::AdRequest;
using engine::AdSize;
using servicestest::World;

struct Event {
  std::string what;  // "loaded", "failed:MSG", "opening", "started", "rewarded:TYPE:AMOUNT", …
  std::uint64_t frame;
  // World::now() at delivery; the delay test compares it with the time read just before load.
  double time;
};

// Records every event of the ad objects it is attached to, with the frame it came in.
class Recorder {
 public:
  // Keeps a reference, so the World has to outlive the recorder. The attached handlers capture
  // this recorder by pointer, so it must also stay in place while frames still run for those ads.
  explicit Recorder(World& w) : w_(w) {}
  template <class Ad>
  void attach(Ad& ad, const std::string& tag = "") {
    // Captures the tag by value, and every handler below takes its own copy of this lambda, so
    // nothing refers to attach's locals after it returns. The tag is a plain prefix: "banner " and
    // "loaded" become "banner loaded", which lets several ads share one list and still be told
    // apart.
    auto add = [this, tag](std::string what) {
      events.push_back({tag + what, w_.frame(), w_.now()});
    };
    ad.OnAdLoaded = [add] { add("loaded"); };
    ad.OnAdFailedToLoad = [add](const std::string& m) { add("failed:" + m); };
    ad.OnAdOpening = [add] { add("opening"); };
    ad.OnAdClosed = [add] { add("closed"); };
    ad.OnAdLeavingApplication = [add] { add("leaving"); };
    // The branch is discarded at compile time for other ad types, so they need not have these two
    // callbacks.
    if constexpr (std::is_same_v<Ad, engine::RewardedVideo>) {
      ad.OnAdStarted = [add] { add("started"); };
      ad.OnAdRewarded = [add](const engine::Reward& r) {
        // The cast drops any fraction and keeps the text short: an amount of 15 of type Coins
        // reads "rewarded:Coins:15".
        add("rewarded:" + r.type + ":" + std::to_string(static_cast<int>(r.amount)));
      };
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : events) n.push_back(e.what);
    return n;
  }
  std::vector<Event> events;

 private:
  World& w_;
};

// The flag and the extra set here are matched word for word by the request-recording test,
// including the logged line, so a change here must be made there too.
AdRequest game_request() {
  return AdRequest().set_child_directed(true).extra("color_bg", "9B30FF");
}

// With no delay a load completes in the next frame, so one w.frames(1) is enough to see its
// result.
const char* kQuickAds = R"({"ads": {"load_delay": 0, "video_seconds": 2}})";

class AdsTest : public ::testing::Test {
 protected:
  // The log is reached through a free function and outlives each World, so lines from an earlier
  // test could otherwise satisfy a contains() check in a later one.
  void SetUp() override { engine::log().clear(); }
};

TEST_F(AdsTest, LoadCompletesAfterTheConfiguredDelayAndNeverInsideTheCall) {
  World w(R"({"ads": {"load_delay": 0.5}})");
  Recorder rec(w);
  auto inter = w.services().ads().create_interstitial("inter-1");
  rec.attach(*inter);
  // Moves the clock on before loading, so the delay is shown to count from the load call and not
  // from the start of the World.
  w.frames(3);
  const double started = w.now();
  inter->load(game_request());
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(inter->load_state(), engine::AdLoadState::Loading);
  EXPECT_FALSE(inter->is_loaded());

  // 0.45 s stays short of the 0.5 s delay; the further 0.1 s brings the total to 0.55 s, past it.
  w.advance(0.45);
  EXPECT_TRUE(rec.events.empty()) << "arrived before its delay";
  w.advance(0.1);
  ASSERT_EQ(rec.names(), std::vector<std::string>{"loaded"});
  // Delivery falls on a frame, so it may come up to one 1/60 s step after the delay ends but not
  // before it. The 1e-9 absorbs floating-point rounding.
  EXPECT_GE(rec.events[0].time, started + 0.5 - 1e-9);
  EXPECT_LT(rec.events[0].time, started + 0.5 + 1.0 / 60 + 1e-9);
  EXPECT_TRUE(inter->is_loaded());
}

TEST_F(AdsTest, ZeroDelayStillWaitsForTheNextFrameAndEventsPostedByHandlersWaitAgain) {
  World w(kQuickAds);
  auto inter = w.services().ads().create_interstitial("inter-1");
  std::vector<std::uint64_t> loaded_frames;
  inter->OnAdLoaded = [&] {
    loaded_frames.push_back(w.frame());
    if (loaded_frames.size() == 1) inter->load(game_request());  // reload from inside a handler
  };
  w.frames(2);
  inter->load(game_request());
  EXPECT_TRUE(loaded_frames.empty());
  w.frames(1);
  ASSERT_EQ(loaded_frames.size(), 1u);
  // Two frames ran before the load, so it completes in frame 3. The reload made inside that
  // handler completes in frame 4, not in frame 3 again; without this wait a handler that keeps
  // reloading could hold up a frame without end.
  EXPECT_EQ(loaded_frames[0], 3u);
  w.frames(1);
  ASSERT_EQ(loaded_frames.size(), 2u);
  EXPECT_EQ(loaded_frames[1], 4u);
}

TEST_F(AdsTest, AStoppedGameClockDoesNotStopALoad) {
  World w(R"({"ads": {"load_delay": 0.5}})");
  auto video = &w.services().ads().rewarded_video();
  Recorder rec(w);
  rec.attach(*video);
  // Scale 0 freezes the engine's game time, which the last check confirms is still 0, while the
  // load delay runs on regardless.
  w.engine().set_time_scale(0);
  video->load(game_request(), "video-1");
  w.advance(0.55);
  EXPECT_EQ(rec.names(), std::vector<std::string>{"loaded"});
  EXPECT_EQ(w.engine().time().time, 0.0);
}

TEST_F(AdsTest, FillPerKindDecidesBetweenLoadedAndTheFailureMessage) {
  struct Case {
    AdKind kind;
    bool fill;
  };
  const Case cases[] = {{AdKind::Banner, true},       {AdKind::Banner, false},
                        {AdKind::Interstitial, true}, {AdKind::Interstitial, false},
                        {AdKind::Rewarded, true},     {AdKind::Rewarded, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::to_string(c.kind)) + (c.fill ? " fill" : " no fill"));
    World w(R"({"ads": {"load_delay": 0, "failure_message": "Request Error: No ad to show."}})");
    auto& ads = w.services().ads();
    // Only the kind under test changes: the others keep filling.
    ads.set_fill(c.kind, c.fill);
    Recorder rec(w);
    auto banner = ads.create_banner("b", AdSize::SmartBanner, AdPosition::Bottom);
    auto inter = ads.create_interstitial("i");
    rec.attach(*banner, "banner ");
    rec.attach(*inter, "interstitial ");
    rec.attach(ads.rewarded_video(), "rewarded ");
    banner->load(game_request());
    inter->load(game_request());
    ads.rewarded_video().load(game_request(), "v");
    w.frames(1);
    std::vector<std::string> want;
    for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
      // Only the kind under test follows c.fill. For Banner without fill the list is a banner
      // failure, then interstitial loaded, then rewarded loaded, in the order the loads were made.
      const bool fills = k == c.kind ? c.fill : true;
      want.push_back(std::string(engine::to_string(k)) + " " +
                     (fills ? "loaded" : "failed:Request Error: No ad to show."));
    }
    EXPECT_EQ(rec.names(), want);
    // True for every case about another kind, and equal to c.fill when the interstitial itself is
    // under test. The two checks below follow the same pattern.
    EXPECT_EQ(inter->is_loaded(), c.kind != AdKind::Interstitial || c.fill);
    EXPECT_EQ(ads.rewarded_video().is_loaded(), c.kind != AdKind::Rewarded || c.fill);
    EXPECT_EQ(ads.overlay().banner_visible, c.kind != AdKind::Banner || c.fill);
  }
}

TEST_F(AdsTest, FillIsDecidedWhenTheLoadCompletes) {
  World w(R"({"ads": {"load_delay": 1}})");
  auto& ads = w.services().ads();
  auto inter = ads.create_interstitial("i");
  Recorder rec(w);
  rec.attach(*inter);
  inter->load(game_request());
  w.advance(0.5);
  // Fill is still on when the load starts and is turned off halfway through the 1 s delay. The
  // load completes within the next 0.6 s and fails, so the setting is read at completion. "No
  // fill" is the message used when the configuration gives none.
  ads.set_fill(AdKind::Interstitial, false);
  w.advance(0.6);
  EXPECT_EQ(rec.names(), std::vector<std::string>{"failed:No fill"});
}

TEST_F(AdsTest, ALoadedBannerShowsItselfAndHideShowDestroyDriveTheStrip) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto banner = ads.create_banner("banner-1", AdSize::SmartBanner, AdPosition::Bottom);
  w.frames(1);
  EXPECT_FALSE(ads.overlay().banner_visible);
  banner->load(game_request());
  EXPECT_FALSE(ads.overlay().banner_visible);
  w.frames(1);
  EXPECT_TRUE(banner->visible());
  EXPECT_TRUE(ads.overlay().banner_visible);
  EXPECT_EQ(ads.overlay().banner_unit_id, "banner-1");
  EXPECT_EQ(ads.overlay().banner_position, AdPosition::Bottom);

  banner->hide();
  EXPECT_FALSE(ads.overlay().banner_visible);
  banner->show();
  EXPECT_TRUE(ads.overlay().banner_visible);
  banner->destroy();
  EXPECT_FALSE(ads.overlay().banner_visible);
  // After destroy, neither show nor a new load brings the strip back. Two frames are more than a
  // zero-delay load needs, so a late appearance would be caught.
  banner->show();
  banner->load(game_request());
  w.frames(2);
  EXPECT_FALSE(ads.overlay().banner_visible);
}

TEST_F(AdsTest, ABannerHiddenBeforeItLoadsStaysHiddenAndADestroyedLoadReportsNothing) {
  World w(R"({"ads": {"load_delay": 0.2}})");
  auto& ads = w.services().ads();
  Recorder rec(w);
  auto hidden = ads.create_banner("hidden", AdSize::SmartBanner, AdPosition::Bottom);
  auto gone = ads.create_banner("gone", AdSize::SmartBanner, AdPosition::Bottom);
  rec.attach(*hidden, "hidden ");
  rec.attach(*gone, "gone ");
  hidden->load(game_request());
  gone->load(game_request());
  // Hiding and destroying in mid-load differ: the hidden banner still reports its load but stays
  // off screen, while the destroyed one reports nothing.
  hidden->hide();
  gone->destroy();
  w.advance(0.3);
  EXPECT_EQ(rec.names(), std::vector<std::string>{"hidden loaded"});
  EXPECT_FALSE(ads.overlay().banner_visible);
}

TEST_F(AdsTest, ClickingTheBannerOpensLeavesAndClosesInTheNextFrame) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto banner = ads.create_banner("b", AdSize::SmartBanner, AdPosition::Bottom);
  Recorder rec(w);
  rec.attach(*banner);
  banner->load(game_request());
  w.frames(1);
  // The click is accepted at once, but its three events are queued and arrive together, in order,
  // in the next frame.
  ASSERT_TRUE(ads.click());
  EXPECT_EQ(rec.names(), std::vector<std::string>{"loaded"});
  w.frames(1);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
}

TEST_F(AdsTest, AnInterstitialIsUsedUpByShowAndReportsOpeningThenClosed) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto inter = ads.create_interstitial("inter-1");
  Recorder rec(w);
  rec.attach(*inter);

  inter->show();  // not loaded: nothing on screen
  EXPECT_EQ(ads.overlay().full, AdOverlay::Full::None);
  EXPECT_TRUE(engine::log().contains("not shown: not loaded"));

  inter->load(game_request());
  w.frames(1);
  inter->show();
  EXPECT_EQ(ads.overlay().full, AdOverlay::Full::Interstitial);
  EXPECT_EQ(ads.overlay().unit_id, "inter-1");
  // show uses the load up immediately, before the opening event has been delivered, so another
  // show needs another load.
  EXPECT_FALSE(inter->is_loaded());
  EXPECT_EQ(rec.names(), std::vector<std::string>{"loaded"});
  w.frames(1);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"loaded", "opening"}));

  ASSERT_TRUE(ads.close());
  // The overlay is cleared inside close(), while the closed event is still waiting for the next
  // frame.
  EXPECT_EQ(ads.overlay().full, AdOverlay::Full::None);
  EXPECT_EQ(rec.names().back(), "opening");
  w.frames(1);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_FALSE(ads.finish()) << "nothing is on screen any more";
}

TEST_F(AdsTest, AReplacedInterstitialOnScreenStillReportsItsCloseToItsOwnHandlers) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  Recorder rec(w);
  auto first = ads.create_interstitial("inter-1");
  rec.attach(*first, "first ");
  first->load(game_request());
  w.frames(1);
  first->show();
  // The game drops its only reference and asks for the next one at once.
  first = ads.create_interstitial("inter-1");
  rec.attach(*first, "second ");
  first->load(game_request());
  w.frames(1);
  ads.skip();
  w.frames(1);
  // "first opening" was queued by show before the second load was made, so it comes first although
  // both arrive in the same frame.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"first loaded", "first opening", "second loaded",
                                                   "first closed"}));
  // The variable now holds the second ad, whose load is not disturbed by closing the first.
  EXPECT_TRUE(first->is_loaded());
}

TEST_F(AdsTest, ASecondFullScreenAdIsRefusedWhileOneIsUp) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto inter = ads.create_interstitial("i");
  inter->load(game_request());
  ads.rewarded_video().load(game_request(), "v");
  w.frames(1);
  // Both ads are loaded by now, so the second show can be refused only because the screen is
  // taken.
  inter->show();
  ads.rewarded_video().show();
  EXPECT_EQ(ads.overlay().full, AdOverlay::Full::Interstitial);
  EXPECT_TRUE(ads.rewarded_video().is_loaded()) << "a refused show must not use the load up";
}

TEST_F(AdsTest, RewardedVideoEndings) {
  struct Case {
    const char* name;
    double watch_seconds;  // of unscaled time before the player acts
    const char* action;    // "finish", "skip", "close"
    // Events expected once the opening ones have been cleared from the recorder.
    std::vector<std::string> after_open;
  };
  // video_seconds is 2: the countdown pays by itself once it has run out.
  const Case cases[] = {
      {"watched to the end early", 0.5, "finish", {"rewarded:Coins:15", "closed"}},
      {"skipped early", 0.5, "skip", {"closed"}},
      {"closed early", 0.5, "close", {"closed"}},
      {"countdown ran out, then closed", 2.5, "close", {"rewarded:Coins:15", "closed"}},
      {"countdown ran out, then finished", 2.5, "finish", {"rewarded:Coins:15", "closed"}},
  };
  // The reward is paid at most once per showing. Finishing at 0.5 s pays it through finish(); at
  // 2.5 s the countdown has already paid, so finish() only closes and the list still holds a
  // single reward. Skipping or closing at 0.5 s pays nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(R"({"ads": {"load_delay": 0, "video_seconds": 2, "reward_type": "Coins",
                        "reward_amount": 15}})");
    auto& ads = w.services().ads();
    auto& video = ads.rewarded_video();
    Recorder rec(w);
    rec.attach(video);
    video.load(game_request(), "video-1");
    w.frames(1);
    ASSERT_TRUE(video.is_loaded());
    video.show();
    EXPECT_EQ(ads.overlay().full, AdOverlay::Full::RewardedVideo);
    // No frame has run since show, so the full 2 s remain.
    EXPECT_FLOAT_EQ(ads.overlay().countdown, 2.0f);
    w.frames(1);
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"loaded", "opening", "started"}));
    rec.events.clear();
    w.advance(c.watch_seconds);
    if (c.watch_seconds < 2) {
      EXPECT_GT(ads.overlay().countdown, 0.0f);
      EXPECT_LT(ads.overlay().countdown, 2.0f);
      EXPECT_FALSE(ads.overlay().reward_paid);
    } else {
      EXPECT_EQ(ads.overlay().countdown, 0.0f);
      EXPECT_TRUE(ads.overlay().reward_paid);
      EXPECT_EQ(ads.overlay().full, AdOverlay::Full::RewardedVideo) << "the player closes it";
    }
    const std::string action = c.action;
    // Each action returns true only if it had an ad to act on, so the assertion also proves the
    // video was still up.
    ASSERT_TRUE(action == "finish" ? ads.finish() : action == "skip" ? ads.skip() : ads.close());
    w.frames(1);
    EXPECT_EQ(rec.names(), c.after_open);
    EXPECT_EQ(ads.overlay().full, AdOverlay::Full::None);
  }
}

TEST_F(AdsTest, ReloadingTheVideoWhileItIsOnScreenKeepsTheShowGoing) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto& video = ads.rewarded_video();
  Recorder rec(w);
  rec.attach(video);
  video.load(game_request(), "v");
  w.frames(1);
  video.show();
  video.load(game_request(), "v");
  video.load(game_request(), "v");  // the game asks twice in a row after a reward
  w.frames(1);
  EXPECT_EQ(ads.overlay().full, AdOverlay::Full::RewardedVideo);
  EXPECT_TRUE(video.is_loaded());
  // The two requests made back to back yield one further loaded event, not two, and the video
  // stays on screen throughout.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"loaded", "opening", "started", "loaded"}));
}

TEST_F(AdsTest, RequestsAreRecordedWithTheChildDirectedFlagAndExtras) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto inter = ads.create_interstitial("inter-1");
  inter->load(game_request());
  ads.rewarded_video().load(AdRequest(), "video-1");
  // No frame has run, so requests are recorded in the load call itself, in call order, whether or
  // not they complete.
  const auto& r = ads.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, AdKind::Interstitial);
  EXPECT_EQ(r[0].unit_id, "inter-1");
  EXPECT_TRUE(r[0].request.child_directed);
  using Extras = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(r[0].request.extras, (Extras{{"color_bg", "9B30FF"}}));
  EXPECT_EQ(r[1].kind, AdKind::Rewarded);
  EXPECT_EQ(r[1].unit_id, "video-1");
  EXPECT_FALSE(r[1].request.child_directed);
  EXPECT_TRUE(r[1].request.extras.empty());
  EXPECT_TRUE(engine::log().contains(
      "ads: load interstitial inter-1 (child-directed=true color_bg=9B30FF)"));
}

TEST_F(AdsTest, InitialisationCompletesInTheNextFrame) {
  World w;
  auto& ads = w.services().ads();
  int done = 0;
  // The callback and the initialized flag both wait for the next frame, so code that calls
  // initialize cannot rely on either straight afterwards.
  ads.initialize([&] { ++done; });
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(ads.initialized());
  w.frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(ads.initialized());
}

TEST_F(AdsTest, AThrowingHandlerIsLoggedAndTheOtherEventsStillArrive) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  auto a = ads.create_interstitial("a");
  auto b = ads.create_interstitial("b");
  bool b_loaded = false;
  // This ad is loaded first, so its exception comes before the other ad's event in the same frame.
  // That event must still be delivered, and the message must be logged exactly once.
  a->OnAdLoaded = [] { throw std::runtime_error("boom"); };
  b->OnAdLoaded = [&] { b_loaded = true; };
  a->load(game_request());
  b->load(game_request());
  w.frames(1);
  EXPECT_TRUE(b_loaded);
  EXPECT_EQ(servicestest::count_log_lines_containing("boom"), 1);
}

TEST_F(AdsTest, AdObjectsKeptPastTheEngineBecomeInert) {
  // Held on the heap so that the World can be destroyed while the ad object is still referenced.
  auto w = std::make_unique<World>(kQuickAds);
  auto inter = w->services().ads().create_interstitial("i");
  int loaded = 0;
  inter->OnAdLoaded = [&] { ++loaded; };
  inter->load(game_request());
  w.reset();  // the engine is gone with a load under way
  // Calls on an ad that has outlived its service do nothing but log. The load pending at
  // destruction never reaches its handler either, so the counter stays at 0.
  inter->load(game_request());
  inter->show();
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(engine::log().contains("the ad network is gone"));
}

TEST_F(AdsTest, StateLineDescribesEachKind) {
  World w(kQuickAds);
  auto& ads = w.services().ads();
  EXPECT_EQ(
      ads.state_line(),
      "banner=none visible=false interstitial=none rewarded=none showing=none countdown=0.00");
  auto banner = ads.create_banner("b", AdSize::SmartBanner, AdPosition::Bottom);
  auto inter = ads.create_interstitial("i");
  banner->load(game_request());
  inter->load(game_request());
  ads.rewarded_video().load(game_request(), "v");
  EXPECT_EQ(ads.state_line(),
            "banner=loading visible=false interstitial=loading rewarded=loading "
            "showing=none countdown=0.00");
  w.frames(1);
  ads.rewarded_video().show();
  // Showing the video uses up its load, so rewarded goes back to none while showing names it. The
  // countdown still reads 2.00 because no frame has run since show, and the banner became visible
  // by itself on loading.
  EXPECT_EQ(ads.state_line(),
            "banner=loaded visible=true interstitial=loaded rewarded=none "
            "showing=rewarded countdown=2.00");
}

}  // namespace
