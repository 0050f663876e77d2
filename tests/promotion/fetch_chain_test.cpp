// The promotion fetch chain against a loopback server: which downloads run
// in which order, what reaches the catalogue and the preference store, and
// how each failure ends the chain.
#include <gtest/gtest.h>

#include <functional>

#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"
#include "promotion/promo_world.hpp"
#include "platform/services/every_service.hpp"

namespace {

using game::CrossPromotion;
using game::GetSplashLink;
using promotest::PromoWorld;
using promotest::size_of;

// Sizes identify the served pictures: icon i is 10+i pixels square and landscape picture i is
// 40+i, while the first portrait picture is 20x20. A picture that could not be used shows up as
// 1x1.
std::vector<std::string> sizes(const std::vector<engine::SpriteRef>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(size_of(s));
  return out;
}

// The parameter is the key of a preference that start() sets to 1 before the chain would begin.
class StopFlag : public ::testing::TestWithParam<const char*> {};

TEST_P(StopFlag, StopsEveryDownload) {
  PromoWorld w;
  w.serve_all({"com.qelt.a"}, {"com.qelt.a"});
  // A stale entry, so that the empty list below proves the catalogue is cleared even when nothing
  // is downloaded.
  CrossPromotion::moreGamePackages = {"left over"};
  w.start(w.url("root.plist"), {{GetParam(), 1}});
  // No chain runs that could be waited for, so a fixed number of frames gives a wrongly started
  // download time to appear in the record.
  w.frames(30);
  EXPECT_TRUE(w.record().started.empty());
  EXPECT_TRUE(CrossPromotion::moreGamePackages.empty());
  EXPECT_TRUE(CrossPromotion::moreGameLinks.empty());
  EXPECT_TRUE(CrossPromotion::interstitialPackages.empty());
  EXPECT_TRUE(CrossPromotion::interstitalLinks.empty());
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 0);
  EXPECT_EQ(CrossPromotion::totalMoreGamesLinks, 0);
  EXPECT_FALSE(GetSplashLink::moreGameDownloadingCcomplete);
  EXPECT_FALSE(engine::prefs().has_key("InterstitialLink"));
  // The fetching object does exist, so the empty record comes from the flag and not from a missing
  // object.
  EXPECT_TRUE(GetSplashLink::getSplashLink);
}

// Each key is tried alone: either one is enough to stop the downloads.
INSTANTIATE_TEST_SUITE_P(Flags, StopFlag, ::testing::Values("FullGame", "RemoveAds"));

TEST(FetchChain, RunsTheStepsInOrderAndFillsTheCatalogue) {
  PromoWorld w;
  w.serve_all({"com.qelt.a", "com.qelt.b"}, {"com.qelt.c", "com.qelt.d"}, "true", "false");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  // run_chain returning true means that the chain came to an end, not that it succeeded.
  // record().complete tells the two apart, and why gives the reason.
  EXPECT_TRUE(w.record().complete) << w.record().why;
  // The record is in starting order. The interstitial config comes after the last icon, and its
  // pictures come one after another, so a reordered step fails here even if the catalogue ends up
  // the same.
  EXPECT_EQ(w.record().started,
            (std::vector<std::string>{"root config " + w.url("root.plist"),
                                      "more-games config " + w.url("more.plist"),
                                      "icon " + w.url("icon0.png"), "icon " + w.url("icon1.png"),
                                      "interstitial config " + w.url("inter.plist"),
                                      "interstitial picture " + w.url("land0.png"),
                                      "interstitial picture " + w.url("land1.png")}));
  EXPECT_EQ(CrossPromotion::moreGamePackages,
            (std::vector<std::string>{"com.qelt.a", "com.qelt.b"}));
  EXPECT_EQ(sizes(CrossPromotion::moreGameLinks), (std::vector<std::string>{"10x10", "11x11"}));
  EXPECT_EQ(CrossPromotion::interstitialPackages,
            (std::vector<std::string>{"com.qelt.c", "com.qelt.d"}));
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"40x40", "41x41"}));
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 2);
  EXPECT_EQ(CrossPromotion::totalMoreGamesLinks, 2);
  const auto& sprite = *CrossPromotion::interstitalLinks[0];
  EXPECT_EQ(sprite.pivot.x, 0.5f);
  EXPECT_EQ(sprite.pivot.y, 0.5f);
  EXPECT_EQ(sprite.pixels_per_unit, 100.0f);
  // The sprite covers the whole downloaded picture, 40x40 for entry 0, with its pivot in the
  // middle.
  EXPECT_EQ(sprite.rect, (engine::Rect{0, 0, 40, 40}));

  auto& p = engine::prefs();
  EXPECT_EQ(p.get_string("InterstitialLink"), w.url("inter.plist"));
  EXPECT_EQ(p.get_string("IconLinks"), w.url("more.plist"));
  // Counts are stored as the text from the config, not as numbers, so they are read back with
  // get_string.
  EXPECT_EQ(p.get_string("NumberOfMoreGamesVar"), "2");
  EXPECT_EQ(p.get_string("CPF"), "true");
  EXPECT_EQ(p.get_string("Repeat"), "false");
  EXPECT_EQ(p.get_string("NumberOfInterstitialGamesVar"), "2");
  EXPECT_TRUE(w.logged("InterstitialLink: " + w.url("inter.plist")));
  EXPECT_TRUE(w.logged("IconLinks: " + w.url("more.plist")));
  EXPECT_TRUE(w.logged("Problem is here 2       2"));
  // The first picture prepared the first custom interstitial.
  EXPECT_EQ(size_of(CrossPromotion::LoadedInst), "40x40");
}

TEST(FetchChain, UprightPortraitTakesThePortraitPictures) {
  PromoWorld w;
  w.serve_all({}, {"com.qelt.c"});
  w.start(w.url("root.plist"), {}, engine::Orientation::Portrait);
  ASSERT_TRUE(w.run_chain());
  // 20x20 is the portrait picture of entry 0; the landscape one would be 40x40.
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"20x20"}));
}

TEST(FetchChain, UpsideDownPortraitTakesTheLandscapePictures) {
  PromoWorld w;
  w.serve_all({}, {"com.qelt.c"});
  w.start(w.url("root.plist"), {}, engine::Orientation::PortraitUpsideDown);
  ASSERT_TRUE(w.run_chain());
  // Only the upright orientation selects portrait pictures. Upside down, the same entry gives its
  // 40x40 landscape picture.
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"40x40"}));
}

TEST(FetchChain, AnInstalledMiddleEntryIsSkippedInBothWalks) {
  // The constructor's first list holds the packages already installed on the device when the chain
  // starts.
  PromoWorld w({"com.qelt.b"});
  w.serve_all({"com.qelt.a", "com.qelt.b", "com.qelt.c"},
              {"com.qelt.a", "com.qelt.b", "com.qelt.c"});
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete) << w.record().why;
  EXPECT_EQ(CrossPromotion::moreGamePackages,
            (std::vector<std::string>{"com.qelt.a", "com.qelt.c"}));
  // Icons of entries 0 and 2, in that order, at positions 0 and 1.
  EXPECT_EQ(sizes(CrossPromotion::moreGameLinks), (std::vector<std::string>{"10x10", "12x12"}));
  EXPECT_EQ(CrossPromotion::interstitialPackages,
            (std::vector<std::string>{"com.qelt.a", "com.qelt.c"}));
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"40x40", "42x42"}));
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 2);
  // The two totals count differently. The interstitial total follows the entries kept, 2 of 3,
  // while the more-games total stays at the 3 of the config although one entry was skipped.
  EXPECT_EQ(CrossPromotion::totalMoreGamesLinks, 3);
  // Each record line ends in the address, so a search for the file name shows that the skipped
  // entry's picture was not even requested.
  for (const auto& s : w.record().started) EXPECT_EQ(s.find("icon1.png"), std::string::npos) << s;
  for (const auto& s : w.record().started) EXPECT_EQ(s.find("land1.png"), std::string::npos) << s;
}

// Installed-ness is decided once per entry: an app installed while the icon
// walk runs keeps its place, so icon i still belongs to package i.
TEST(FetchChain, AnAppInstalledDuringTheIconWalkKeepsIconsWithTheirPackages) {
  PromoWorld w;
  w.serve_all({"com.qelt.a", "com.qelt.b", "com.qelt.c"}, {"com.qelt.d"});
  w.start(w.url("root.plist"));
  // Three starts are the root config, the more-games config and icon 0. The packages have been
  // chosen by then but no icon has arrived, which is the moment the install below needs.
  ASSERT_TRUE(w.run_until([&w] { return w.record().started.size() == 3; }));  // icon 0 downloads
  ASSERT_TRUE(CrossPromotion::moreGameLinks.empty());
  w.engine().services().device().install("com.qelt.b");
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete) << w.record().why;
  EXPECT_EQ(CrossPromotion::moreGamePackages,
            (std::vector<std::string>{"com.qelt.a", "com.qelt.b", "com.qelt.c"}));
  EXPECT_EQ(sizes(CrossPromotion::moreGameLinks),
            (std::vector<std::string>{"10x10", "11x11", "12x12"}));
  EXPECT_TRUE(GetSplashLink::moreGameDownloadingCcomplete);
  EXPECT_EQ(CrossPromotion::interstitialPackages, (std::vector<std::string>{"com.qelt.d"}));
}

// All pictures and icons together hold at most pictureBudgetMiB of decoded
// pixels; the one that would pass it stays 1x1 with one line, and the walk
// goes on to pictures that still fit.
TEST(FetchChain, APicturePastTheMemoryBudgetStaysAPlaceholder) {
  PromoWorld w;
  w.serve_all({"com.qelt.a", "com.qelt.b", "com.qelt.c"}, {"com.qelt.d"});
  // Served after serve_all so that these larger pictures take the place of the small icons under
  // the same names.
  for (const char* icon : {"icon0.png", "icon1.png", "icon2.png"})
    w.serve_png(icon, 300, 300);  // 351.6 KiB each once decoded
  w.serve_png("land0.png", 100, 100);
  w.start(w.url("root.plist"));
  // Set through the live object, so it must come after start(), and before run_chain lets the
  // icons arrive. 1 MiB is 262144 pixels of 4 bytes. Two icons of 90000 pixels leave 82144, too
  // few for the third, yet land0 with its 10000 still fits.
  GetSplashLink::getSplashLink->pictureBudgetMiB = 1;
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete) << w.record().why;
  EXPECT_EQ(sizes(CrossPromotion::moreGameLinks),
            (std::vector<std::string>{"300x300", "300x300", "1x1"}));
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"100x100"}));
  int budget_lines = 0;
  // Each matching line adds 1, so the sum shows that the refusal is logged once and not again for
  // the picture that follows.
  for (const auto& l : engine::log().lines())
    budget_lines += l.find("pixels left in its memory budget") != std::string::npos;
  EXPECT_EQ(budget_lines, 1);
  EXPECT_TRUE(w.logged("image " + w.url("icon2.png") +
                       ": 300x300 pixels is more than the 82144 pixels left in its memory budget"));
}

TEST(FetchChain, AnAppWithoutALauncherEntryIsPromoted) {
  // The second list holds packages that are present but have no launcher entry. Such an app does
  // not count as installed for the promotion, so its entry is kept.
  PromoWorld w({}, {"com.qelt.a"});
  w.serve_all({"com.qelt.a"}, {});
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_EQ(CrossPromotion::moreGamePackages, (std::vector<std::string>{"com.qelt.a"}));
}

TEST(FetchChain, TheCompleteFlagTurnsTrueWithTheLastIcon) {
  PromoWorld w;
  w.serve_all({"com.qelt.a", "com.qelt.b", "com.qelt.c"}, {"com.qelt.d"});
  w.start(w.url("root.plist"));
  bool false_before_last_icon = true;
  // A steady clock bounds the loop, so a chain that stalls fails the test after 20 seconds instead
  // of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Steps one frame at a time, because run_chain would pass over the moment the flag changes.
  // Before every frame with fewer than three icons the flag must still be false.
  while (w.record().last_icon_frame == 0 || CrossPromotion::moreGameLinks.size() < 3) {
    if (CrossPromotion::moreGameLinks.size() < 3 && GetSplashLink::moreGameDownloadingCcomplete)
      false_before_last_icon = false;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    w.frames(1);
  }
  EXPECT_TRUE(false_before_last_icon);
  EXPECT_TRUE(GetSplashLink::moreGameDownloadingCcomplete);
  // The interstitial config started in the same step, just before the flag.
  EXPECT_EQ(w.record().interstitial_config_frame, w.record().last_icon_frame);
  // Starting the interstitial config and setting the flag share a frame, so frame numbers cannot
  // show their order. This value, taken as the download starts, does: the flag was still false.
  EXPECT_FALSE(w.record().flag_at_interstitial_start);
  ASSERT_TRUE(w.run_chain());
}

TEST(FetchChain, NoIconWalkWhenEveryMoreGamesAppIsInstalled) {
  PromoWorld w({"com.qelt.a", "com.qelt.b"});
  w.serve_all({"com.qelt.a", "com.qelt.b"}, {"com.qelt.c"});
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete);
  EXPECT_TRUE(CrossPromotion::moreGameLinks.empty());
  // The flag is raised by the end of the icon walk. With no icon to fetch there is no walk, so it
  // stays false even though the chain completes and goes on to the interstitials.
  EXPECT_FALSE(GetSplashLink::moreGameDownloadingCcomplete);
  EXPECT_EQ(CrossPromotion::interstitialPackages, (std::vector<std::string>{"com.qelt.c"}));
}

TEST(FetchChain, AMoreGamesCountOfZeroTakesNoEntry) {
  PromoWorld w;
  w.serve_root();
  // The entry is in the config but the count says 0, and the count decides: com.qelt.a is not
  // taken and no icon is fetched.
  w.serve_more({"com.qelt.a"}, "0");
  w.serve_inter({"com.qelt.c"}, "true", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(CrossPromotion::moreGamePackages.empty());
  EXPECT_FALSE(GetSplashLink::moreGameDownloadingCcomplete);
  EXPECT_EQ(CrossPromotion::interstitialPackages, (std::vector<std::string>{"com.qelt.c"}));
}

// Unlike the more-games part, the interstitial walk looks at entry 0 before the count matters.
// With a count of 0 and two entries served, com.qelt.c is taken and com.qelt.d is not.
TEST(FetchChain, AnInterstitialCountOfZeroStillExaminesEntryZero) {
  PromoWorld w;
  w.serve_root();
  w.serve_more({});
  w.serve_inter({"com.qelt.c", "com.qelt.d"}, "true", "true", "0");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete);
  EXPECT_EQ(CrossPromotion::interstitialPackages, (std::vector<std::string>{"com.qelt.c"}));
  EXPECT_EQ(CrossPromotion::totalInterstitialLinks, 1);
}

TEST(FetchChain, AnInterstitialCountOfZeroWithoutEntryZeroAddsNothing) {
  PromoWorld w;
  w.serve_root();
  w.serve_more({});
  // Has the count but no Game0. Since entry 0 is examined even for a count of 0, the missing key
  // ends the chain with an error line instead of an empty success.
  w.serve("inter.plist", promotest::plist({{"Repeat", "true"}, {"NumberOfGames", "0"}}));
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_FALSE(w.record().complete);
  EXPECT_TRUE(w.logged("Promotion interstitial config has no key \"Game0\""));
  EXPECT_TRUE(CrossPromotion::interstitialPackages.empty());
}

TEST(FetchChain, WithoutIntCrossPromoFirstTheEarlierCpfStays) {
  PromoWorld w;
  // The empty third argument leaves the CPF value out of the config, which is logged but does not
  // end the chain.
  w.serve_all({}, {"com.qelt.c"}, "", "true");
  w.start(w.url("root.plist"));
  // Stored after start() and before the chain reads the interstitial config, so the value is in
  // place when the key is found missing.
  engine::prefs().set_string("CPF", "earlier");
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.logged("Interstitial No Key"));
  EXPECT_EQ(engine::prefs().get_string("CPF"), "earlier");
  EXPECT_TRUE(w.record().complete);
}

TEST(FetchChain, AFailedPictureStillEntersTheCatalogue) {
  PromoWorld w;
  w.serve_root();
  w.serve_more({"com.qelt.a"});
  w.serve_inter({"com.qelt.c", "com.qelt.d"}, "true", "true");
  // Both bodies arrive but are no pictures: one is a page of text, the other is empty. They
  // replace what the calls above served under these names.
  w.serve("land0.png", "<html>not found</html>");
  w.serve("icon0.png", "");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete);
  EXPECT_EQ(sizes(CrossPromotion::moreGameLinks), (std::vector<std::string>{"1x1"}));
  // The failed picture keeps its place as 1x1, so entry 1 still lines up with com.qelt.d and the
  // walk goes on to fetch it.
  EXPECT_EQ(sizes(CrossPromotion::interstitalLinks), (std::vector<std::string>{"1x1", "41x41"}));
}

// Each failure ends the chain with its own line; nothing later is fetched.
struct FailureCase {
  const char* name;
  std::function<void(PromoWorld&)> break_it;
  // A function rather than a string, because the expected line can contain addresses that are
  // known only once the test's own PromoWorld exists.
  std::function<std::string(PromoWorld&)> line;
  std::size_t downloads;  // started before the chain ended
  std::function<void()> check;
};

// GoogleTest finds this by its name and argument type and prints the case's name in messages;
// without it the struct would appear as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::vector<FailureCase> failure_cases() {
  // The lambdas below capture this by copy because they are called long after this function has
  // returned.
  const std::string missing = "HTTP 404 Not Found";
  return {
      {"root config download", [](PromoWorld&) {},
       [missing](PromoWorld&) { return "Interstial" + missing; }, 1,
       [] { EXPECT_FALSE(engine::prefs().has_key("InterstitialLink")); }},
      {"more-games config download",
       [](PromoWorld& w) {
         // gone.plist is not served, so the second download gets the 404. The count of 2 includes
         // the download that failed.
         w.serve("root.plist", promotest::plist({{"InterstitialLinks", w.url("inter.plist")},
                                                 {"IconLinks", w.url("gone.plist")}}));
       },
       [missing](PromoWorld& w) {
         return "MoreGame ERROR:" + missing + "   " + w.url("gone.plist");
       },
       2, [] { EXPECT_FALSE(engine::prefs().has_key("NumberOfMoreGamesVar")); }},
      {"interstitial config download",
       [](PromoWorld& w) {
         w.serve("root.plist", promotest::plist({{"InterstitialLinks", w.url("gone.plist")},
                                                 {"IconLinks", w.url("more.plist")}}));
         w.serve_more({"com.qelt.a"});
       },
       [missing](PromoWorld& w) {
         // By now four downloads have started: the root config, the more-games config, one icon
         // and the interstitial config that fails. The icon walk had finished, so its flag stays
         // true.
         return "Interstitial ERROR:" + missing + "   " + w.url("gone.plist");
       },
       4, [] { EXPECT_TRUE(GetSplashLink::moreGameDownloadingCcomplete); }},
      {"root config without IconLinks",
       [](PromoWorld& w) {
         // The interstitial address is stored before IconLinks is looked up, so it remains in the
         // preferences although the chain ends here.
         w.serve("root.plist", promotest::plist({{"InterstitialLinks", w.url("inter.plist")}}));
       },
       [](PromoWorld&) { return std::string("Promotion root config has no key \"IconLinks\""); }, 1,
       [] { EXPECT_TRUE(engine::prefs().has_key("InterstitialLink")); }},
      {"root config that cannot be paired",
       [](PromoWorld& w) {
         // A repeated key makes the whole config unreadable, so nothing from it is stored, unlike
         // the case above where one key is merely absent.
         w.serve("root.plist", promotest::plist({{"IconLinks", "a"}, {"IconLinks", "b"}}));
       },
       [](PromoWorld&) {
         return std::string(
             "Promotion root config cannot be read: the key \"IconLinks\" appears twice");
       },
       1, [] { EXPECT_FALSE(engine::prefs().has_key("InterstitialLink")); }},
      {"more-games count that is not a number",
       [](PromoWorld& w) {
         w.serve_root();
         // The count is stored as text before it is parsed, which is why "three" is found in the
         // preferences after the failure.
         w.serve_more({"com.qelt.a"}, "three");
       },
       [](PromoWorld&) {
         return std::string(
             "Promotion more-games config: the count \"three\" is not a whole number");
       },
       2, [] { EXPECT_EQ(engine::prefs().get_string("NumberOfMoreGamesVar"), "three"); }},
      {"more-games entry without its icon key",
       [](PromoWorld& w) {
         w.serve_root();
         // Game0 is there but its icon address is not. The chain ends before any icon is
         // requested, so two downloads are recorded and the flag stays false.
         w.serve("more.plist", promotest::plist({{"NumberOfGames", "1"}, {"Game0", "com.qelt.a"}}));
       },
       [](PromoWorld&) {
         return std::string("Promotion more-games config has no key \"IconImage0\"");
       },
       2, [] { EXPECT_FALSE(GetSplashLink::moreGameDownloadingCcomplete); }},
  };
}

class ChainFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ChainFailure, EndsTheChainWithItsLine) {
  const FailureCase& c = GetParam();
  PromoWorld w;
  c.break_it(w);
  // A good interstitial config is on offer in every case, so an empty package list means the chain
  // did not get to it, not that there was nothing to find.
  w.serve_inter({"com.qelt.c"}, "true", "true");
  w.start(w.url("root.plist"));
  ASSERT_TRUE(w.run_chain());
  EXPECT_FALSE(w.record().complete);
  EXPECT_TRUE(w.logged(c.line(w))) << c.line(w);
  EXPECT_EQ(w.record().started.size(), c.downloads);
  EXPECT_TRUE(CrossPromotion::interstitialPackages.empty());
  c.check();
  // A few more frames after the end catch a download that would start late; the count must not
  // move.
  w.frames(10);
  EXPECT_EQ(w.record().started.size(), c.downloads);
}

INSTANTIATE_TEST_SUITE_P(Steps, ChainFailure, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) {
                           // Test names may not contain spaces or hyphens, so "root config
                           // download" becomes "root_config_download". Two case names that differ
                           // only in such characters would collide.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(FetchChain, TheBundledCatalogueLoadsFromTheAssetsFolder) {
  PromoWorld w;
  // Nothing is served here: the address points at the files shipped with the game, so this test
  // checks the shipped configs and pictures themselves.
  w.start("file:promo/root.plist");
  ASSERT_TRUE(w.run_chain());
  EXPECT_TRUE(w.record().complete) << w.record().why;
  EXPECT_FALSE(CrossPromotion::moreGamePackages.empty());
  EXPECT_EQ(CrossPromotion::moreGameLinks.size(), CrossPromotion::moreGamePackages.size());
  EXPECT_TRUE(GetSplashLink::moreGameDownloadingCcomplete);
  EXPECT_FALSE(CrossPromotion::interstitalLinks.empty());
  // 1x1 marks a picture that failed to decode or went past the memory budget, so each bundled icon
  // and picture has to load and all of them have to fit together.
  for (const auto& s : CrossPromotion::moreGameLinks) EXPECT_NE(size_of(s), "1x1");
  for (const auto& s : CrossPromotion::interstitalLinks) EXPECT_NE(size_of(s), "1x1");
}

}  // namespace
