/*
 * Runs the promotion download chain against local data and records what it did. A test puts
 * configs and pictures on the server, calls start() with the root config's address, then steps
 * frames with run_chain() or run_until() until the state it wants is reached. The chain reports to
 * a ChainRecord through the static pointer GetSplashLink::trace, which is set in start() and
 * cleared in the destructor. Pictures are told apart by size alone: icons start at 10 pixels,
 * portrait pictures at 20 and landscape ones at 40, so the ranges don't overlap for configs of up
 * to ten entries.
 */
#pragma once
// A small world for the cross-promotion tests: a loopback HTTP server with
// the three configs and the pictures, a device sandbox whose device.json
// lists the installed packages, and an engine with the fetcher, the display
// object (children 0..2, child 2 the picture) and the ad manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/texture.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/every_service.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"
#include "support/http_server.hpp"
#include "support/image_fixtures.hpp"
#include "support/object_at.hpp"
#include "support/service_modes.hpp"

namespace promotest {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A config in the property-list layout, keys in the given order.
inline std::string plist(const Entries& entries) {
  // Every value is written as a string element, counts and booleans included. Text goes in
  // unescaped, so keys and values must be free of & and < if the result is to parse as XML.
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [k, v] : entries) s += "\t<key>" + k + "</key>\n\t<string>" + v + "</string>\n";
  return s + "</dict>\n</plist>\n";
}

// Records the trace of one run of the chain.
struct ChainRecord : game::PromoTrace {
  std::vector<std::string> started;  // "<step> <url>"
  std::vector<std::string> events;   // "stored K=V", "entry ...", "picture ..."
  // Set however the chain finishes; `complete` and `why` tell how it went.
  bool ended = false;
  bool complete = false;
  std::string why;
  std::uint64_t last_icon_frame = 0;            // frame in which the last icon arrived
  std::uint64_t interstitial_config_frame = 0;  // frame in which its download started
  // Starts true, so a false value proves both that the interstitial config's download began and
  // that the icons were not yet marked as complete at that moment.
  bool flag_at_interstitial_start = true;

  void download_started(game::PromoStep s, const std::string& url) override {
    started.push_back(std::string(game::to_string(s)) + " " + url);
    // The frame and the flag are sampled inside the callback because both may have moved on by the
    // time the test looks at the record.
    if (s == game::PromoStep::InterstitialConfig) {
      interstitial_config_frame = engine::time().frameCount;
      flag_at_interstitial_start = game::GetSplashLink::moreGameDownloadingCcomplete;
    }
  }
  void stored(const std::string& k, const std::string& v) override {
    events.push_back("stored " + k + "=" + v);
  }
  void entry(game::PromoStep s, int n, const std::string& package, bool installed) override {
    // The suffix appears only for installed packages, so entry 0 reads "entry <step> 0 <package>",
    // with " installed" added if it applies.
    events.push_back(std::string("entry ") + game::to_string(s) + " " + std::to_string(n) + " " +
                     package + (installed ? " installed" : ""));
  }
  void picture(game::PromoStep s, int n, const std::string&, bool decoded, int w, int h) override {
    // The picture's address is left out; step, index and size identify it. An 11 pixel icon at
    // index 1 ends in "1 11x11", followed by " undecoded" when decoding failed.
    events.push_back(std::string("picture ") + game::to_string(s) + " " + std::to_string(n) + " " +
                     std::to_string(w) + "x" + std::to_string(h) + (decoded ? "" : " undecoded"));
    // Each icon overwrites the last one's frame, so what remains is the latest arrival, to be
    // compared with interstitial_config_frame.
    if (s == game::PromoStep::Icon) last_icon_frame = engine::time().frameCount;
  }
  void chain_ended(bool c, const std::string& w) override {
    ended = true;
    complete = c;
    why = w;
  }
};

inline std::string size_of(const engine::SpriteRef& s) {
  // A missing sprite and a sprite without a texture both give "none", so a comparison fails with
  // readable text and no null is dereferenced.
  if (!s || !s->texture) return "none";
  return std::to_string(s->texture->width) + "x" + std::to_string(s->texture->height);
}

class PromoWorld {
 public:
  // `installed`: packages with a launcher entry; `no_launcher`: without one.
  explicit PromoWorld(std::vector<std::string> installed = {},
                      std::vector<std::string> no_launcher = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in their suite and test names, as in "Keys/RateUsPrompt"
    // and "OpensOnlyWhenAllowed/0". With underscores the root is one directory directly under the
    // temporary one, and removing it leaves no parent behind.
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = std::filesystem::temp_directory_path() /
            ("pr-promo-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    nlohmann::json pk = nlohmann::json::array();
    // The game's own package is listed whatever the test asks for, so the list is never empty.
    pk.push_back({{"name", "com.qelt.pocketriddles"}});
    for (auto& p : installed) pk.push_back({{"name", p}});
    for (auto& p : no_launcher) pk.push_back({{"name", p}, {"launcher", false}});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before start() makes the engine.
    std::ofstream(root_ / "device.json") << nlohmann::json{{"packages", pk}}.dump();
  }
  ~PromoWorld() {
    // The pointer leads to a member of this object and would dangle once the world is gone. It is
    // cleared before the engine is torn down, so nothing is recorded during shutdown. The server
    // and the record outlive the engine, since members are destroyed after this body has run.
    game::GetSplashLink::trace = nullptr;
    engine_.reset();
    std::filesystem::remove_all(root_);
  }

  testsupport::HttpServer& server() { return server_; }
  std::string url(const std::string& name) const { return server_.url("/static/" + name); }
  void serve(const std::string& name, const std::string& body) {
    server_.serve(name, body, "application/xml");
  }
  void serve_png(const std::string& name, int w, int h) {
    auto png = testsupport::make_png(w, h, testsupport::PngLayout::rgba8);
    // Built from iterators and not from a C string, so zero bytes inside the PNG are kept.
    server_.serve(name, std::string(png.begin(), png.end()), "image/png");
  }

  // A root config pointing at "more.plist" and "inter.plist".
  void serve_root() {
    serve("root.plist",
          plist({{"InterstitialLinks", url("inter.plist")}, {"IconLinks", url("more.plist")}}));
  }
  // A more-games config; icon n is "icon<n>.png", (10 + n) pixels square.
  void serve_more(const std::vector<std::string>& packages, std::string count = "") {
    // `count` lets a config claim a different number of games than it lists; left empty, the true
    // number is written.
    Entries e{{"NumberOfGames", count.empty() ? std::to_string(packages.size()) : count}};
    // For packages {a, b} this writes Game0 = a with a 10x10 icon0.png and Game1 = b with an 11x11
    // icon1.png.
    for (std::size_t n = 0; n < packages.size(); ++n) {
      const std::string i = std::to_string(n);
      e.push_back({"Game" + i, packages[n]});
      e.push_back({"IconImage" + i, url("icon" + i + ".png")});
      serve_png("icon" + i + ".png", 10 + static_cast<int>(n), 10 + static_cast<int>(n));
    }
    serve("more.plist", plist(e));
  }
  // An interstitial config; picture n is "port<n>.png" (20 + n square) and
  // "land<n>.png" (40 + n square). Empty `cpf` leaves IntCrossPromoFirst out.
  void serve_inter(const std::vector<std::string>& packages, const std::string& cpf,
                   const std::string& repeat, std::string count = "") {
    Entries e;
    if (!cpf.empty()) e.push_back({"IntCrossPromoFirst", cpf});
    e.push_back({"Repeat", repeat});
    e.push_back({"NumberOfGames", count.empty() ? std::to_string(packages.size()) : count});
    // Entry 1 gets a 21x21 port1.png and a 41x41 land1.png, so the size on screen gives away both
    // the entry and the orientation it was chosen for.
    for (std::size_t n = 0; n < packages.size(); ++n) {
      const std::string i = std::to_string(n);
      e.push_back({"Game" + i, packages[n]});
      e.push_back({"PortIntImage" + i, url("port" + i + ".png")});
      e.push_back({"landIntImage" + i, url("land" + i + ".png")});
      serve_png("port" + i + ".png", 20 + static_cast<int>(n), 20 + static_cast<int>(n));
      serve_png("land" + i + ".png", 40 + static_cast<int>(n), 40 + static_cast<int>(n));
    }
    serve("inter.plist", plist(e));
  }
  void serve_all(const std::vector<std::string>& more, const std::vector<std::string>& inter,
                 const std::string& cpf = "true", const std::string& repeat = "true") {
    serve_root();
    serve_more(more);
    serve_inter(inter, cpf, repeat);
  }

  // Builds the engine and loads the scene; the fetcher wakes at once, after
  // `int_prefs` have been written.
  void start(const std::string& root_url, const std::map<std::string, int>& int_prefs = {},
             engine::Orientation orientation = engine::Orientation::LandscapeLeft) {
    app::register_game();
    engine::Registry::instance().reset_statics();
    engine::log().clear();
    // Set after the statics are reset and before the scene loads, so the first download is already
    // recorded. The record itself is not cleared here: a test that starts twice must reset it, or
    // run_chain() finds `ended` still set.
    game::GetSplashLink::trace = &record_;
    engine::EngineConfig cfg;
    cfg.assets_root = PR_SOURCE_ASSETS_DIR;
    cfg.device_root = root_;
    engine_ = app::make_engine(cfg);
    engine_->services().configure(testsupport::without_child_guards());
    engine_->screen().orientation = orientation;
    for (const auto& [k, v] : int_prefs) engine::prefs().set_int(k, v);
    // The picture starts inactive, so shown() gives "hidden" until the display switches it on.
    const nlohmann::json scene = {
        {"name", "promo-test"},
        {"objects",
         {{{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", {{{"type", "Camera"}}}}},
          {{"name", "Ads"}, {"components", {{{"type", "AdManager"}}}}},
          {{"name", "Promo"},
           {"components", {{{"type", "CrossPromotion"}}}},
           {"children",
            {{{"name", "Slot"}},
             {{"name", "Banner"}},
             {{"name", "Picture"}, {"active", false}, {"components", {{{"type", "Image"}}}}}}}},
          {{"name", "Music"}, {"components", {{{"type", "AudioSource"}, {"volume", 0.2}}}}},
          {{"name", "Fetcher"},
           {"components", {{{"type", "GetSplashLink"}, {"mainPlistUrl", root_url}}}}}}}};
    engine_->load_scene_now(
        engine::parse_scene_text(scene.dump(), "promo-test", engine_->assets()));
  }

  bool run_chain() {
    const bool ended = run_until([this] { return record_.ended; });
    // One more frame lets the scene react to the end of the chain before the test looks. It runs
    // after a timeout too, while the result still tells whether the chain ended.
    engine_->step();
    return ended;
  }
  // Steps frames until `done` holds after one (false after 20 s of real time).
  template <class Done>
  bool run_until(Done done) {
    // Downloads take real time, not frame time, so the limit is measured on a clock that changes
    // to the system time cannot move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      engine_->step();
      // The short sleep gives the server time to answer between frames, and is skipped once the
      // condition holds. `done` is called several times per pass, so it must have no side effects.
      if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Asked once more instead of returning false, so a condition met by the last step counts even
    // if the deadline has passed.
    return done();
  }
  void frames(int n) { engine_->run_frames(n); }
  engine::Engine& engine() { return *engine_; }
  ChainRecord& record() { return record_; }
  engine::SceneObject& picture() { return testsupport::object_at(*engine_, "/Promo/Picture"); }
  game::CrossPromotion& display() {
    return testsupport::object_at(*engine_, "/Promo").require<game::CrossPromotion>();
  }
  // The picture the custom interstitial shows now, "WxH", or "hidden".
  std::string shown() {
    // The active flag is checked first because an image that is switched off can still hold a
    // sprite.
    if (!picture().active_self()) return "hidden";
    return size_of(picture().get<engine::UiImage>()->overrideSprite);
  }
  std::vector<std::string> opened_urls() { return engine_->services().urls().opened(); }
  bool logged(const std::string& line) const {
    // The whole line must match; part of a line is not enough.
    for (const auto& l : engine::log().lines())
      if (l == line) return true;
    return false;
  }

 private:
  std::filesystem::path root_;
  testsupport::HttpServer server_;
  ChainRecord record_;
  // Declared last, so it is destroyed before the record and the server even where the destructor
  // body does not run.
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace promotest
