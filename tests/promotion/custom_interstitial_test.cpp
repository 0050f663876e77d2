// The custom interstitial's rotation over a catalogue filled by a real run
// of the fetch chain: what each showing puts on screen, and how closing,
// the back key and apps installed meanwhile move the rotation on.
#include <gtest/gtest.h>

#include "promotion/cross_promotion.hpp"
#include "promotion/promo_world.hpp"
#include "state/app_state.hpp"
#include "platform/services/every_service.hpp"

namespace {

using game::CrossPromotion;
using promotest::PromoWorld;

// Three promoted games; their landscape pictures are 40, 41 and 42 pixels square.
const std::vector<std::string> kGames = {"com.qelt.a", "com.qelt.b", "com.qelt.c"};

// Names each sprite by its pixel size. The served pictures differ in size, so one comparison of
// the result checks both which pictures a list holds and their order.
std::vector<std::string> sizes(const std::vector<engine::SpriteRef>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(promotest::size_of(s));
  return out;
}

// Turns a picture size back into the game's place in kGames. Other text, such as "hidden" when no
// picture is up, passes through unchanged, so a failed comparison shows what was there instead.
std::string position_of(const std::string& shown) {
  if (shown == "40x40") return "0";
  if (shown == "41x41") return "1";
  if (shown == "42x42") return "2";
  return shown;
}

// Shows, records the position on screen, closes with the close control.
std::vector<std::string> show_and_close(PromoWorld& w, int times) {
  std::vector<std::string> seen;
  for (int i = 0; i < times; ++i) {
    w.display().ShowInterstitial();
    seen.push_back(position_of(w.shown()));
    // Closing moves the rotation on even when the picture is hidden, so a showing that put nothing
    // on screen must not be closed here, or the recorded positions would shift.
    if (w.picture().active_self()) w.display().CancelInterstitial();
    w.frames(1);
  }
  return seen;
}

TEST(CustomInterstitial, WithRepeatTheRotationStartsOver) {
  PromoWorld w;
  // The last two arguments end up in the config as the CPF and Repeat values; the first list, left
  // empty here, is for the more-games part.
  w.serve_all({}, kGames, "true", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // Seven showings of three games wrap twice: the fourth and the seventh are position 0 again.
  EXPECT_EQ(show_and_close(w, 7), (std::vector<std::string>{"0", "1", "2", "0", "1", "2", "0"}));
  EXPECT_TRUE(w.logged("Repeat is On"));
}

TEST(CustomInterstitial, WithoutRepeatTheRotationEndsForTheRun) {
  PromoWorld w;
  w.serve_all({}, kGames, "true", "false");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // The third close uses up the last position, and from then on a showing leaves the picture
  // hidden. The total is set to 0 as well, which the last check of this test looks at.
  EXPECT_EQ(show_and_close(w, 5), (std::vector<std::string>{"0", "1", "2", "hidden", "hidden"}));
  // Log texts are matched as the game writes them, spelling included, so a change of wording there
  // has to be made here too.
  EXPECT_TRUE(w.logged("Repeat is offf"));
  EXPECT_TRUE(w.logged("Function is no called"));
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 0);
}

TEST(CustomInterstitial, WithoutCpfTheSdkInterstitialIsAskedEveryTime) {
  PromoWorld w;
  w.serve_all({}, kGames, "false", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // "hidden" twice means the custom picture stayed off screen both times, so the helper closed
  // nothing in between.
  EXPECT_EQ(show_and_close(w, 2), (std::vector<std::string>{"hidden", "hidden"}));
  EXPECT_TRUE(w.display().InterstitialIsLoaded());  // a picture is still prepared
}

TEST(CustomInterstitial, ShowingMutesAndClosingRestoresFullVolume) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  auto& music = w.engine().find_path("/Music")->require<engine::AudioSource>();
  auto& camera = *w.engine().main_camera();
  // Switched off beforehand so that finding it on after the close proves that closing sets it,
  // rather than that it was on all along.
  camera.listenerEnabled = false;
  w.display().ShowInterstitial();
  EXPECT_EQ(music.volume, 0.0f);
  EXPECT_TRUE(w.display().InterstitialShowing());
  EXPECT_FALSE(w.engine().find_path("/Promo/Banner")->active_self());
  w.display().CancelInterstitial();
  EXPECT_EQ(music.volume, 1.0f);
  EXPECT_TRUE(camera.listenerEnabled);
  EXPECT_FALSE(w.display().InterstitialShowing());
}

TEST(CustomInterstitial, ATapOpensTheStorePageAndMovesOn) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  w.display().ShowInterstitial();
  w.display().ClickInterstitial();
  EXPECT_EQ(w.opened_urls(), (std::vector<std::string>{"market://details?id=com.qelt.a"}));
  EXPECT_FALSE(w.picture().active_self());
  // A tap closes the picture too: linkNumber, the position that comes up next, goes from 0 to 1
  // without a separate cancel.
  EXPECT_EQ(CrossPromotion::linkNumber, 1);
  w.display().ShowInterstitial();
  EXPECT_EQ(position_of(w.shown()), "1");
}

TEST(CustomInterstitial, AnAppInstalledMeanwhileIsDroppedAtItsTurn) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  w.display().ShowInterstitial();
  EXPECT_EQ(position_of(w.shown()), "0");
  // Installed after position 0 is already on screen. Nothing is dropped at this moment; the check
  // comes when a position is brought up, which the cancel below does for position 1.
  w.engine().services().device().install("com.qelt.b");
  w.display().CancelInterstitial();  // position 1 comes up: installed, so dropped
  EXPECT_EQ(CrossPromotion::interstitialPackages,
            (std::vector<std::string>{"com.qelt.a", "com.qelt.c"}));
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 2);
  w.display().ShowInterstitial();
  // The "2" is the picture's original number (42x42, com.qelt.c). In the shortened list that app
  // now stands at index 1, the position the rotation had reached.
  EXPECT_EQ(position_of(w.shown()), "2");
}

// An app installed while the interstitial walk still downloads: whichever
// position comes up then (the one whose picture is on its way, or one that
// has its picture), the package and picture lists stay parallel, the walk
// still fetches every later app, and the installed app leaves at its turn.
TEST(CustomInterstitial, AnAppInstalledWhileAPictureDownloadsKeepsTheListsParallel) {
  // after_walk is what the lists hold once every download has ended, at_the_end what one more
  // request leaves. They differ in the first case: com.qelt.b is kept while its picture is on its
  // way and goes at the later request. In the second, com.qelt.a already has its picture and is
  // dropped at once.
  struct Case {
    const char* installed;
    bool cancel;  // the custom interstitial on screen is closed: position 1 comes up
    std::vector<std::string> after_walk, after_walk_sizes, at_the_end, at_the_end_sizes;
  } cases[] = {
      {"com.qelt.b",
       true,
       kGames,
       {"40x40", "41x41", "42x42"},
       {"com.qelt.a", "com.qelt.c"},
       {"40x40", "42x42"}},
      {"com.qelt.a",
       false,
       {"com.qelt.b", "com.qelt.c"},
       {"41x41", "42x42"},
       {"com.qelt.b", "com.qelt.c"},
       {"41x41", "42x42"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    PromoWorld w;
    w.serve_all({}, kGames);
    w.start(w.url("root.plist"));
    // The lists are static, so this wait relies on their being empty at the start of each round.
    // One picture against two packages is the state wanted: a package is listed before its picture
    // arrives.
    ASSERT_TRUE(w.run_until([] { return CrossPromotion::interstitalLinks.size() == 1; }));
    ASSERT_EQ(CrossPromotion::interstitialPackages.size(), 2u);  // picture 1 downloads
    w.engine().services().device().install(c.installed);
    if (c.cancel) {
      w.display().ShowInterstitial();
      w.display().CancelInterstitial();
    } else {
      w.display().RequestInterstitial();  // position 0 comes up again
    }
    ASSERT_TRUE(w.run_chain());
    EXPECT_TRUE(w.record().complete) << w.record().why;
    EXPECT_EQ(CrossPromotion::interstitialPackages, c.after_walk);
    EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), c.after_walk_sizes);
    EXPECT_EQ(CrossPromotion::totalInterstitialLinks, static_cast<int>(c.after_walk.size()));

    // Brings the current position up again now that no download is pending. With com.qelt.b
    // installed this shrinks three entries to two; with com.qelt.a the lists are already right and
    // must stay as they are.
    w.display().RequestInterstitial();
    EXPECT_EQ(CrossPromotion::interstitialPackages, c.at_the_end);
    EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), c.at_the_end_sizes);
    EXPECT_EQ(CrossPromotion::totalInterstitialLinks, static_cast<int>(c.at_the_end.size()));
  }
}

TEST(CustomInterstitial, EveryRemainingAppInstalledSwitchesItOff) {
  PromoWorld w;
  w.serve_all({}, kGames, "true", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  w.display().ShowInterstitial();
  for (const auto& g : kGames) w.engine().services().device().install(g);
  // A single close empties the whole list: all three apps are installed, so no position is left to
  // prepare, and the lists and the total reach zero together.
  w.display().CancelInterstitial();
  EXPECT_TRUE(CrossPromotion::interstitialPackages.empty());
  EXPECT_TRUE(CrossPromotion::interstitalLinks.empty());
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 0);
  EXPECT_FALSE(w.display().InterstitialIsLoaded());
}

// Each press queues its own cancel, and a second press does not replace the first. Both then run,
// so position 1 is passed over without being shown.
TEST(CustomInterstitial, TwoBackKeysWithinHalfASecondAdvanceByTwo) {
  PromoWorld w;
  w.serve_all({}, kGames, "true", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  w.display().ShowInterstitial();
  ASSERT_EQ(position_of(w.shown()), "0");
  const int before = CrossPromotion::linkNumber;
  w.engine().input().press_key(engine::Key::Back);
  w.frames(1);
  w.engine().input().press_key(engine::Key::Back);
  w.frames(1);
  EXPECT_EQ(CrossPromotion::linkNumber, before);  // the cancels wait 0.5 s
  // Enough frames for both half-second waits to run out.
  w.frames(40);
  EXPECT_EQ(CrossPromotion::linkNumber, before + 2);
  w.display().ShowInterstitial();
  EXPECT_EQ(position_of(w.shown()), "2");
}

TEST(CustomInterstitial, TheBackKeyStillCancelsAHiddenPicture) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  w.display().ShowInterstitial();
  w.display().HideInterstitial();
  // Hiding takes the picture off screen but leaves the interstitial counted as showing, which is
  // why the back key still has something to cancel.
  EXPECT_TRUE(w.display().InterstitialShowing());
  w.engine().input().press_key(engine::Key::Back);
  w.frames(40);
  EXPECT_FALSE(w.display().InterstitialShowing());
  EXPECT_EQ(CrossPromotion::linkNumber, 1);
}

TEST(CustomInterstitial, APositionTheListsDoNotHaveIsNeverRead) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  CrossPromotion::linkNumber = 7;
  // The first downloaded picture has already prepared an interstitial. Without clearing it,
  // InterstitialIsLoaded would be true whatever the request did.
  CrossPromotion::LoadedInst = nullptr;
  w.display().RequestInterstitial();
  EXPECT_FALSE(w.display().InterstitialIsLoaded());
  EXPECT_TRUE(w.logged("RequestInterstitial: no promoted app at position 7 of 3"));
  // Position 9 is outside a list of three as well; the call must return with all entries in place.
  w.display().UpdateIntList(9);
  EXPECT_EQ(CrossPromotion::interstitialPackages.size(), 3u);
}

TEST(CustomInterstitial, PutOffLogsFalseWritesTheTwoDebugLines) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // Checked before the switch so that the line found below can only come from the showing that
  // follows.
  EXPECT_FALSE(w.logged(" ********LaunchOtherApp "));
  game::AppControllerAds::PutOffLogs = false;
  w.display().ShowInterstitial();
  w.display().CancelInterstitial();
  EXPECT_TRUE(w.logged(" ********LaunchOtherApp "));
  EXPECT_TRUE(w.logged("Interstial is canceled"));
}

}  // namespace

namespace {

TEST(CustomInterstitial, ATapOpensThePageOnlyPastTheGrownUpsGate) {
  PromoWorld w;
  w.serve_all({}, kGames);
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // Default service settings bring in the gate; in the earlier tap test the page opens straight
  // away. Here the tap only puts up the gate, and the address is opened once it is solved.
  w.engine().services().configure(engine::ServiceSettings{});
  w.display().ShowInterstitial();
  w.display().ClickInterstitial();
  EXPECT_TRUE(w.opened_urls().empty());
  ASSERT_TRUE(w.engine().services().gate().showing());
  w.engine().services().gate().solve();
  EXPECT_EQ(w.opened_urls(), (std::vector<std::string>{"market://details?id=com.qelt.a"}));
}

}  // namespace
