// The more-games menu icon, the panel and the rate-us controls, over a
// catalogue set up by the test.
#include "promotion/more_games.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/every_service.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"
#include "promotion/promo_world.hpp"
#include "promotion/rate_us.hpp"
#include "state/app_state.hpp"
#include "support/object_at.hpp"
#include "support/service_modes.hpp"

namespace {

using game::CrossPromotion;
using game::GetSplashLink;
using nlohmann::json;
using promotest::size_of;

// The side length is the icon's identity here: size_of reads it back from the texture, so icon(11)
// shows up in an assertion as "11x11" and no pixels need comparing.
engine::SpriteRef icon(int side) {
  auto t = engine::Texture::make(side, side);
  return engine::Sprite::create(t, {0, 0, float(side), float(side)}, {0.5f, 0.5f}, 100);
}

// The catalogue and the download flag are class-wide fields, not part of the engine, so a test may
// set them before start() or change them while the scene runs. A test that sets no catalogue
// relies on SetUp having emptied it.
class MoreGames : public ::testing::Test {
 protected:
  void SetUp() override {
    app::register_game();
    // Class-wide fields live as long as the process, so without this reset a test would begin with
    // the catalogue and flags the previous one left.
    engine::Registry::instance().reset_statics();
    // The log is shared by the whole process too, and count_log is compared with exact numbers
    // such as 0 and 1, so older lines must go.
    engine::log().clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name give each test its own device directory, so test processes
    // running side by side don't share files. The directory is emptied first in case a run that
    // was cut short left one with the same name.
    root_ = std::filesystem::temp_directory_path() /
            ("pr-moregames-" + std::to_string(getpid()) + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    // The engine goes before its device root is deleted, so no live engine is left pointing at a
    // missing directory.
    engine_.reset();
    std::filesystem::remove_all(root_);
  }
  // The scene's top-level objects, one list element each. An initializer_list
  // rather than a json: a json parameter written `{menu_button()}` is a
  // one-element array under GCC but a copy of the object under clang, which
  // reads a braced single json as copy-initialisation.
  void start(std::initializer_list<json> objects,
             engine::Orientation o = engine::Orientation::LandscapeLeft) {
    engine::EngineConfig cfg;
    cfg.assets_root = PR_SOURCE_ASSETS_DIR;
    cfg.device_root = root_;
    engine_ = app::make_engine(cfg);
    // With the guards off, a click on a tile reaches the URL opener at once. The gate test at the
    // end puts the default settings back after calling start().
    engine_->services().configure(testsupport::without_child_guards());
    // The orientation has to be set before the scene loads: the panel tests look at the chosen
    // layout straight after start(), without running a frame.
    engine_->screen().orientation = o;
    // The ad manager comes from an earlier scene, as in the game.
    const json boot = {{"name", "boot"},
                       {"objects", {{{"name", "Ads"}, {"components", {{{"type", "AdManager"}}}}}}}};
    engine_->load_scene_now(engine::parse_scene_text(boot.dump(), "boot", engine_->assets()));
    engine_->run_frames(1);
    // Building the array from iterators gives one element per object whatever the count, so
    // start({}) loads a scene with an empty object list.
    const json scene = {{"name", "more-games-test"},
                        {"objects", json::array_t(objects.begin(), objects.end())}};
    engine_->load_scene_now(
        engine::parse_scene_text(scene.dump(), "more-games-test", engine_->assets()));
  }
  // The number of icons is separate from the number of packages so that a test can stage downloads
  // that have not all arrived: three packages with one icon means two are still missing. Icon i is
  // 10 + i pixels square, so three icons are 10, 11 and 12.
  void set_catalogue(std::vector<std::string> packages, int icons) {
    CrossPromotion::moreGamePackages = std::move(packages);
    CrossPromotion::moreGameLinks.clear();
    for (int i = 0; i < icons; ++i) CrossPromotion::moreGameLinks.push_back(icon(10 + i));
  }
  engine::SceneObject& at(const std::string& path) {
    return testsupport::object_at(*engine_, path);
  }
  // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
  int count_log(const std::string& needle) {
    int n = 0;
    for (const auto& l : engine::log().lines()) n += l.find(needle) != std::string::npos;
    return n;
  }

  // A menu button (sprite + collider, both off) with the rotating icon as child 0.
  static json menu_button() {
    // Everything starts disabled, so a component found enabled later was switched on by the
    // running scene and not by this layout.
    return {
        {"name", "MoreButton"},
        {"components",
         {{{"type", "SpriteRenderer"}, {"enabled", false}},
          {{"type", "BoxCollider"}, {"size", {1, 1}}, {"enabled", false}}}},
        {"children",
         {{{"name", "Icon"},
           {"components",
            {{{"type", "SpriteRenderer"}, {"enabled", false}}, {{"type", "MoreGameMenuShow"}}}}}}}};
  }
  // A panel with `tiles` tiles in each layout; tile i's child 0 holds the icon image.
  static json panel(int port_tiles, int land_tiles) {
    // Tiles are named from Tile0 and start inactive, as do their icons, so an active tile in an
    // assertion is one the panel filled.
    auto grid = [](const char* name, int n) {
      json tiles = json::array();
      for (int i = 0; i < n; ++i)
        tiles.push_back(
            {{"name", "Tile" + std::to_string(i)},
             {"active", false},
             {"components", {{{"type", "MoreGameShowTime"}}}},
             {"children",
              {{{"name", "Icon"}, {"active", false}, {"components", {{{"type", "Image"}}}}}}}});
      return json{{"name", name}, {"children", tiles}};
    };
    // The panel and its tiles use the same component type, and only the panel's own sets `parent`.
    // The four paths name each layout and the grid inside it. Both layouts start inactive, so the
    // tests can see which one was chosen.
    return {{"name", "Panel"},
            {"components",
             {{{"type", "MoreGameShowTime"},
               {"parent", true},
               {"port", "/Panel/Port"},
               {"port1", "/Panel/Port/Grid"},
               {"land", "/Panel/Land"},
               {"land1", "/Panel/Land/Grid"}}}},
            {"children",
             {{{"name", "Port"}, {"active", false}, {"children", {grid("Grid", port_tiles)}}},
              {{"name", "Land"}, {"active", false}, {"children", {grid("Grid", land_tiles)}}}}}};
  }
  // Reads each tile's own flag rather than its effective visibility, so the tiles of a layout that
  // is switched off can be checked as well.
  std::vector<bool> tiles_active(const std::string& grid, int n) {
    std::vector<bool> out;
    for (int i = 0; i < n; ++i) out.push_back(at(grid + "/Tile" + std::to_string(i)).active_self());
    return out;
  }

  std::filesystem::path root_;
  // Null until start() has run. at() dereferences it, so a test must call start() before looking
  // anything up.
  std::unique_ptr<engine::Engine> engine_;
};

TEST_F(MoreGames, MenuIconWaitsForTheLastIconThenCyclesEveryTwoSeconds) {
  set_catalogue({"a", "b", "c"}, 3);
  start({menu_button()});
  auto& button = at("/MoreButton");
  auto& own = at("/MoreButton/Icon").require<engine::SpriteRenderer>();
  engine_->run_frames(200);  // 3.3 s: not complete, nothing switched on
  EXPECT_FALSE(button.require<engine::SpriteRenderer>().enabled());
  EXPECT_FALSE(button.require<engine::BoxCollider>().enabled());
  EXPECT_FALSE(own.enabled());
  GetSplashLink::moreGameDownloadingCcomplete = true;
  // 200 + 121 = 321 frames, about 5.35 s at 60 frames a second, which is just past the second test
  // of the flag. The flag was set at 3.3 s, so the icon appears at the next test and not at the
  // moment the flag changes.
  engine_->run_frames(121);  // the re-test at 5 s
  EXPECT_TRUE(button.require<engine::SpriteRenderer>().enabled());
  EXPECT_TRUE(button.require<engine::BoxCollider>().enabled());
  EXPECT_TRUE(own.enabled());
  std::vector<std::string> shown{size_of(own.sprite)};
  // Each pass is 120 frames, or 2 s, so every sample falls about a third of a second after a
  // change and not on its edge. Five samples over three icons show the wrap from 12x12 back to
  // 10x10.
  for (int i = 0; i < 4; ++i) {
    engine_->run_frames(120);
    shown.push_back(size_of(own.sprite));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10x10", "11x11", "12x12", "10x10", "11x11"}));
}

TEST_F(MoreGames, MenuIconWithOneIconKeepsIt) {
  set_catalogue({"a"}, 1);
  GetSplashLink::moreGameDownloadingCcomplete = true;
  start({menu_button()});
  auto& own = at("/MoreButton/Icon").require<engine::SpriteRenderer>();
  // The first check comes before any frame has run: with the flag set ahead of start(), the icon
  // is there as soon as the scene has loaded. The other two come 2 s and 4 s later, when a longer
  // catalogue would have moved on.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(size_of(own.sprite), "10x10");
    engine_->run_frames(120);
  }
}

TEST_F(MoreGames, MenuIconWithNoIconSaysSoOnceAndShowsIconsThatArriveLater) {
  GetSplashLink::moreGameDownloadingCcomplete = true;
  start({menu_button()});
  auto& own = at("/MoreButton/Icon").require<engine::SpriteRenderer>();
  // 300 frames are 5 s, long enough for several two-second turns, so a count of exactly one shows
  // that the message is not repeated on each turn.
  engine_->run_frames(300);
  EXPECT_EQ(own.sprite, nullptr);
  EXPECT_EQ(count_log("no more-games icon to show"), 1);
  set_catalogue({"a"}, 1);
  // A turn is 120 frames, so 130 include at least one wherever the cycle stood when the icon
  // arrived.
  engine_->run_frames(130);
  EXPECT_EQ(size_of(own.sprite), "10x10");
}

TEST_F(MoreGames, PanelFillsTheLandscapeGridOnePerApp) {
  set_catalogue({"a", "b"}, 2);
  start({panel(4, 4)});
  EXPECT_TRUE(at("/Panel/Land").active_self());
  EXPECT_FALSE(at("/Panel/Port").active_self());
  EXPECT_EQ(tiles_active("/Panel/Land/Grid", 4), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(tiles_active("/Panel/Port/Grid", 4), (std::vector<bool>{false, false, false, false}));
  // Tile1 shows icon 1, whose side is 10 + 1, which proves that tiles and catalogue entries are
  // paired by index.
  EXPECT_EQ(size_of(at("/Panel/Land/Grid/Tile1/Icon").require<engine::UiImage>().sprite), "11x11");
  EXPECT_TRUE(at("/Panel/Land/Grid/Tile1/Icon").active_self());
  EXPECT_EQ(count_log("left out"), 0);
}

TEST_F(MoreGames, PanelInUprightPortraitFillsThePortraitGrid) {
  set_catalogue({"a", "b"}, 2);
  start({panel(3, 3)}, engine::Orientation::Portrait);
  EXPECT_TRUE(at("/Panel/Port").active_self());
  EXPECT_FALSE(at("/Panel/Land").active_self());
  EXPECT_EQ(tiles_active("/Panel/Port/Grid", 3), (std::vector<bool>{true, true, false}));
}

TEST_F(MoreGames, PanelWithFewerTilesThanAppsFillsWhatExists) {
  set_catalogue({"a", "b", "c", "d"}, 4);
  start({panel(2, 2)});
  EXPECT_EQ(tiles_active("/Panel/Land/Grid", 2), (std::vector<bool>{true, true}));
  // Four apps, two tiles and four icons: the smallest number, 2, is what can be filled, and 4 - 2
  // = 2 apps are reported as left out.
  EXPECT_EQ(count_log("MoreGameShowTime: 2 of 4 promoted apps left out (2 tiles, 4 icons arrived)"),
            1);
}

TEST_F(MoreGames, PanelOpenedBeforeEveryIconArrivedFillsWhatExists) {
  set_catalogue({"a", "b", "c"}, 1);
  start({panel(4, 4)});
  EXPECT_EQ(tiles_active("/Panel/Land/Grid", 4), (std::vector<bool>{true, false, false, false}));
  // Here the icons set the limit: of three apps, four tiles and one icon, one tile is filled and 3
  // - 1 = 2 apps are left out.
  EXPECT_EQ(count_log("MoreGameShowTime: 2 of 3 promoted apps left out (4 tiles, 1 icons arrived)"),
            1);
}

TEST_F(MoreGames, ATileOpensItsStorePageThroughTheUrlOpener) {
  // The name carries a semicolon and a second command that would create the file `pwned` if the
  // address were ever run through a shell. The check for that file further down depends on this
  // text.
  const std::string odd = "com.qelt.b;touch " + root_.string() + "/pwned";
  set_catalogue({"com.qelt.a", odd}, 2);
  start({panel(3, 3)});
  at("/Panel/Land/Grid/Tile1").require<game::MoreGameShowTime>().MoreGameClicked();
  // The number at the end of the log line is the tile's index, which is also its place in the
  // catalogue.
  EXPECT_EQ(count_log(odd + " : Clicked  : 1"), 1);
  at("/Panel/Land/Grid/Tile0").require<game::MoreGameShowTime>().MoreGameClicked();
  EXPECT_EQ(count_log("com.qelt.a : Clicked  : 0"), 1);
  // The odd name reaches the URL opener as one address, which refuses it.
  EXPECT_EQ(engine_->services().urls().opened(),
            (std::vector<std::string>{"market://details?id=com.qelt.a"}));
  EXPECT_FALSE(std::filesystem::exists(root_ / "pwned"));
  // A tile beyond the catalogue opens nothing.
  at("/Panel/Land/Grid/Tile2").require<game::MoreGameShowTime>().MoreGameClicked();
  // Two packages fill indexes 0 and 1, so Tile2 has no entry and the list keeps the single address
  // from Tile0.
  EXPECT_EQ(engine_->services().urls().opened().size(), 1u);
}

TEST_F(MoreGames, InstalledQueryFollowsTheLaunchIntent) {
  // Written before start() so that the package list is already in the device root when the engine
  // is made. The second package is present but has no launcher entry, which the query must report
  // as not installed.
  std::ofstream(root_ / "device.json")
      << R"({"packages": [{"name": "com.qelt.on"}, {"name": "com.qelt.nolauncher", "launcher": false}]})";
  start({});
  EXPECT_TRUE(CrossPromotion::IsAppInstalled("com.qelt.on"));
  EXPECT_FALSE(CrossPromotion::IsAppInstalled("com.qelt.nolauncher"));
  EXPECT_FALSE(CrossPromotion::IsAppInstalled(""));
  // One line per query whatever the answer, the empty name included. The check after it shows that
  // asking does not launch anything.
  EXPECT_EQ(count_log("App Is Installed"), 3);
  EXPECT_EQ(count_log("LaunchOtherApp"), 0);
}

// `show` and `rated` are the values stored under ShowRateUS and Rated, and `opens` is whether the
// prompt should then appear.
struct RateCase {
  int show, rated;
  bool opens;
};

class RateUsPrompt : public MoreGames, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateUsPrompt, OpensOnlyWhenAllowed) {
  start({{{"name", "Promo"},
          {"components", {{{"type", "CrossPromotion"}, {"rateUsDB", "/Promo/Rate"}}}},
          {"children",
           {{{"name", "Slot"}}, {{"name", "Banner"}}, {{"name", "Rate"}, {"active", false}}}}}});
  // Written after the scene has loaded, so the test also shows that ShowRateUsDB reads the stored
  // values when it is called.
  engine::prefs().set_int("ShowRateUS", GetParam().show);
  engine::prefs().set_int("Rated", GetParam().rated);
  auto& cp = at("/Promo").require<CrossPromotion>();
  cp.ShowRateUsDB();
  EXPECT_EQ(at("/Promo/Rate").active_self(), GetParam().opens);
  // Runs in the cases where the prompt never opened as well: closing a closed prompt must leave it
  // closed.
  cp.CloseRateUsDB();
  EXPECT_FALSE(at("/Promo/Rate").active_self());
}

// The prompt opens for 1 and 0 only. The pair 2 and 0 shows that ShowRateUS must equal 1, not
// merely differ from zero.
INSTANTIATE_TEST_SUITE_P(Keys, RateUsPrompt,
                         ::testing::Values(RateCase{1, 0, true}, RateCase{2, 0, false},
                                           RateCase{1, 1, false}, RateCase{0, 0, false}));

TEST_F(MoreGames, RateButtonsOpenTheGamesStorePage) {
  start({{{"name", "Rate"},
          {"components", {{{"type", "RateUs"}, {"GameId", "com.qelt.pocketriddles"}}}}},
         {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", {{{"type", "Camera"}}}}},
         {{"name", "Star"},
          {"components",
           {{{"type", "SpriteRenderer"}},
            {{"type", "BoxCollider"}, {"size", {2, 2}}},
            {{"type", "RateUs1"}}}}}});
  at("/Rate").require<game::RateUs>().Clicked();
  // The star is tapped twice in the same way, first with a dialogue open and then without. Each
  // touch phase gets its own frame, so the press and the release reach the game as separate
  // updates.
  game::AppController::isDialogue = true;
  engine_->input().set_finger(0, engine::TouchPhase::Began, {640, 360});
  engine_->run_frames(1);
  engine_->input().set_finger(0, engine::TouchPhase::Ended, {640, 360});
  engine_->run_frames(1);
  game::AppController::isDialogue = false;
  engine_->input().set_finger(0, engine::TouchPhase::Began, {640, 360});
  engine_->run_frames(1);
  engine_->input().set_finger(0, engine::TouchPhase::Ended, {640, 360});
  engine_->run_frames(1);
  // One address comes from RateUs and one from the star's second tap. Had the tap during the
  // dialogue counted, there would be a third.
  EXPECT_EQ(engine_->services().urls().opened(),
            (std::vector<std::string>{"market://details?id=com.qelt.pocketriddles",
                                      "market://details?id="}));
}

}  // namespace

namespace {

// With the grown-ups' gate as shipped: a tile opens its page only once the
// gate is answered; a cancelled gate opens nothing.
TEST_F(MoreGames, ATileOpensItsPageOnlyPastTheGrownUpsGate) {
  set_catalogue({"com.qelt.a", "com.qelt.b"}, 2);
  start({panel(3, 3)});
  // This has to follow start(), which turns the guards off; default settings bring the gate back
  // for the clicks below.
  engine_->services().configure(engine::ServiceSettings{});
  engine::GrownUpsGate& gate = engine_->services().gate();
  at("/Panel/Land/Grid/Tile0").require<game::MoreGameShowTime>().MoreGameClicked();
  EXPECT_TRUE(gate.showing());
  EXPECT_TRUE(engine_->services().urls().opened().empty());
  gate.cancel();
  EXPECT_TRUE(engine_->services().urls().opened().empty());
  // A second click raises the gate again after the cancel. Solving it opens Tile1's page alone, so
  // the cancelled request for Tile0 was dropped and not kept waiting.
  at("/Panel/Land/Grid/Tile1").require<game::MoreGameShowTime>().MoreGameClicked();
  gate.solve();
  EXPECT_EQ(engine_->services().urls().opened(),
            (std::vector<std::string>{"market://details?id=com.qelt.b"}));
}

}  // namespace
