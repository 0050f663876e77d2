#include "app/demo.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/boot.hpp"
#include "app/scratch_device.hpp"
#include "level/game_play_manager.hpp"
#include "level/level_controller.hpp"
#include "navigation/accept_consent_btn.hpp"
#include "navigation/load_scene.hpp"
#include "navigation/toggle_on_off.hpp"
#include "platform/api.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/headless/driver.hpp"
#include "platform/scene/assets.hpp"
#include "platform/services/services.hpp"
#include "state/app_state.hpp"
#include "state/pref_keys.hpp"
#include "platform/services/ads.hpp"

namespace app {

namespace fs = std::filesystem;

bool display_available() {
#ifdef PR_HAVE_DESKTOP
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen"))
    return false;
  auto named = [](const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
  };
  return named("DISPLAY") || named("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

namespace {

// The demo cannot go on (a scene that never came, a button that is not there).
struct DemoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How long the demo waits, in unscaled seconds, for what a player would wait
// for: generous, since each is a few seconds at most in the game.
constexpr double kSceneWait = 10;
constexpr double kWinWait =
    6;  // after the replay's last line: the win dialog opens 2 s after a right answer
constexpr double kSettle = 2.5;  // from the win to the level's screenshot
constexpr int kCoinsPerLevel = 15;

std::string quoted(const std::string& s) { return engine::format_string(s); }

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

// The first component of type T, in scene order (surviving objects
// included), that `accept` takes.
template <class T>
T* find_component(engine::Engine& e, const std::function<bool(const T&)>& accept) {
  std::function<T*(engine::SceneObject&)> walk = [&](engine::SceneObject& o) -> T* {
    if (o.destroyed()) return nullptr;
    if (T* c = o.get<T>(); c && accept(*c)) return c;
    for (engine::SceneObject* ch : o.children())
      if (T* f = walk(*ch)) return f;
    return nullptr;
  };
  for (engine::SceneObject* r : e.roots())
    if (T* f = walk(*r)) return f;
  return nullptr;
}

template <class T>
T* find_component(engine::Engine& e) {
  return find_component<T>(e, [](const T&) { return true; });
}

// The first button at or below `root` with a bound call of cls.method.
engine::UiButton* button_calling(engine::SceneObject& root, std::string_view cls,
                                 std::string_view method) {
  if (auto* b = root.get<engine::UiButton>())
    for (const engine::BoundCall& call : b->onClick)
      if (call.cls && call.method && call.cls->name == cls && call.method->name == method) return b;
  for (engine::SceneObject* ch : root.children())
    if (auto* b = button_calling(*ch, cls, method)) return b;
  return nullptr;
}

class Demo {
 public:
  Demo(engine::Engine& e, std::ostream& out, fs::path shots)
      : e_(e), out_(out), shots_(std::move(shots)), driver_(e, replies_) {}

  // Number of levels won; `levels` gets the number played.
  int play(int& levels) {
    consent();
    wait_for([&] { return e_.scene_name() == "P-Splash"; }, "splash scene");
    say("splash: " + e_.scene_name());
    wait_for([&] { return e_.scene_build_index() == 1; }, "main menu (build index 1)");
    say("menu: " + e_.scene_name());
    menu_to_selection();
    return play_levels(levels);
  }

 private:
  void say(const std::string& line) { out_ << line << std::endl; }

  // Runs frames until `done`; a DemoError after `seconds` of unscaled time.
  void wait_for(const std::function<bool()>& done, const std::string& what,
                double seconds = kSceneWait) {
    const double until = e_.time().unscaledTime + seconds;
    while (!done()) {
      if (e_.quit_requested()) throw DemoError("the game quit while waiting for the " + what);
      if (e_.time().unscaledTime >= until)
        throw DemoError("no " + what + " after " + seconds_text(seconds) +
                        " (scene: " + e_.scene_name() + ")");
      e_.step();
    }
  }

  // Lets the win dialog finish its entry and coin count before the picture.
  void settle() {
    const double until = e_.time().unscaledTime + kSettle;
    while (e_.time().unscaledTime < until && !e_.quit_requested()) e_.step();
  }

  // One driver command, as a replay script would give it. Its answer is
  // returned (queries) or empty.
  std::string command(const std::string& line) {
    replies_.str("");
    driver_.execute(line);
    std::string reply = replies_.str();
    while (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply;
  }

  void click(engine::SceneObject& o) { command("click " + quoted(o.path())); }

  void consent() {
    auto* toggle = find_component<game::toggleOnOff>(e_);
    auto* accept = find_component<game::AcceptConsentBtn>(
        e_, [](const game::AcceptConsentBtn& b) { return b.isAcceptBtn; });
    if (toggle && accept && accept->object().active_in_hierarchy()) {
      click(toggle->object());
      click(accept->object());
      say("consent: ticked and accepted");
    } else {
      say("consent: given before");
    }
  }

  void menu_to_selection() {
    auto* play = find_component<game::LoadScene>(e_);
    if (!play) throw DemoError("the menu has no play button");
    command("tap-object " + quoted(play->object().path()));
    wait_for([&] { return e_.scene_name() == "Selection"; }, "level selection");
    e_.step();  // the screen's start: the starting hints
    say("selection: " + e_.scene_name() + ", hints " + std::to_string(game::keys::hints.get()) +
        ", coins " + std::to_string(game::keys::coins.get()));
  }

  engine::SceneObject* level_container() {
    auto* lc = find_component<game::LevelController>(e_);
    return lc ? &lc->object() : nullptr;
  }

  // True once the level scene has (re)loaded at level `index`: the
  // container seen before is gone and a new one is there.
  bool level_loaded(const engine::Ref<engine::SceneObject>& before, int index) {
    return e_.scene_name() == "gameplay" && !before && level_container() &&
           game::AppController::levelNum == index;
  }

  void close_full_screen_ad() {
    auto& ads = e_.services().ads();
    if (ads.overlay().full != engine::AdOverlay::Full::None) ads.close();
  }

  bool won(int coins_before) {
    auto* manager = game::GamePlayManager::Instance.get();
    engine::SceneObject* dialog = manager ? manager->WinnerDialouge.get() : nullptr;
    return game::keys::coins.get() == coins_before + kCoinsPerLevel && dialog &&
           dialog->active_in_hierarchy();
  }

  // Runs the level's replay script; empty when it ran to its end, else why not.
  std::string replay(int number) {
    const fs::path file =
        e_.assets().root() / "levels" / "replay" / ("level-" + two_digits(number) + ".txt");
    std::ifstream in(file);
    if (!in) return "no replay script " + file.string();
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
      ++line_no;
      try {
        replies_.str("");
        if (!driver_.execute(line)) break;
      } catch (const std::exception& ex) {
        return file.filename().string() + " line " + std::to_string(line_no) + ": " + ex.what();
      }
    }
    return {};
  }

  std::string screenshot(int number) {
    const fs::path file = shots_ / ("level-" + two_digits(number) + ".png");
    try {
      return command("screenshot " + quoted(file.string())) == "ok"
                 ? "shot " + file.filename().string()
                 : "screenshot failed";
    } catch (const engine::DriverError& ex) {
      return ex.what();
    }
  }

  int play_levels(int& levels) {
    auto* first = find_component<game::PrefController>(
        e_, [](const game::PrefController& p) { return p.object().name == "1"; });
    if (!first) throw DemoError("the selection screen has no button for level 1");
    click(first->object());
    wait_for([&] { return e_.scene_name() == "gameplay" && level_container(); }, "level scene");
    levels = level_container()->child_count();
    if (levels == 0) throw DemoError("the level scene has no levels");

    int won_count = 0;
    for (int i = 0; i < levels; ++i) {
      const int number = i + 1;
      close_full_screen_ad();
      const int coins_before = game::keys::coins.get();
      const double started = e_.time().unscaledTime;
      std::string problem = replay(number);
      bool ok = false;
      if (problem.empty()) {
        try {
          wait_for([&] { return won(coins_before); }, "win", kWinWait);
          ok = true;
        } catch (const DemoError&) {
          auto* manager = game::GamePlayManager::Instance.get();
          engine::SceneObject* dialog = manager ? manager->WinnerDialouge.get() : nullptr;
          problem = std::string("win dialog ") +
                    (dialog && dialog->active_in_hierarchy() ? "open" : "closed");
        }
      }
      const double took = e_.time().unscaledTime - started;
      if (ok) settle();
      const int coins = game::keys::coins.get();
      const std::string shot = screenshot(number);
      std::string line = "level " + two_digits(number) + "/" + two_digits(levels) + "  " +
                         (ok ? "won    " : "NOT WON") + "  coins " +
                         (coins >= coins_before ? "+" : "") + std::to_string(coins - coins_before) +
                         " (" + std::to_string(coins) + ")  " + seconds_text(took) + "  " + shot;
      if (!ok) line += "  -- " + problem;
      say(line);
      if (ok) ++won_count;
      if (number == levels) break;
      next_level(i, ok);
    }
    return won_count;
  }

  // On to level index i + 1: through the win dialog's next button when the
  // level was won, else straight into the level scene (so one broken replay
  // does not hide how the others do).
  void next_level(int i, bool was_won) {
    engine::Ref<engine::SceneObject> before = level_container();
    engine::UiButton* next = nullptr;
    if (was_won) {
      auto* manager = game::GamePlayManager::Instance.get();
      if (manager && manager->WinnerDialouge)
        next = button_calling(*manager->WinnerDialouge, "GamePlayManager", "MoveNext");
      if (!next) throw DemoError("the win dialog has no button bound to GamePlayManager.MoveNext");
      click(next->object());
    } else {
      game::AppController::levelNum = i + 1;
      e_.load_scene("gameplay");
    }
    wait_for([&] { return level_loaded(before, i + 1); }, "level " + std::to_string(i + 2));
  }

  engine::Engine& e_;
  std::ostream& out_;
  fs::path shots_;
  std::ostringstream replies_;  // the driver's answers; the demo reads the ones it asks for
  engine::Driver driver_;
};

}  // namespace

int run_demo(const Options& given, std::ostream& out) {
  Options opts = given;
  opts.headless = true;
  opts.scene.reset();  // the game's own start: build index 0
  // A folder the demo makes for itself goes at the end (its screenshots
  // with it, unless --shots put them elsewhere or --keep-device keeps it).
  std::optional<ScratchDevice> scratch;
  if (!opts.device_root) {
    std::string error;
    scratch = ScratchDevice::make("pocket-riddles-demo", opts.keep_device, error);
    if (!scratch) {
      std::cerr << "pocket-riddles: " << error << '\n';
      return 2;
    }
    opts.device_root = scratch->path();
  }
  const fs::path device = *opts.device_root;
  const fs::path shots = opts.shots ? *opts.shots : device / "demo-screenshots";
  std::error_code ec;
  fs::create_directories(device, ec);
  fs::create_directories(shots, ec);
  if (ec) {
    std::cerr << "pocket-riddles: cannot make " << shots << ": " << ec.message() << '\n';
    return 2;
  }

  // The game's own log would bury the progress lines: it goes to a file.
  const fs::path log_file = device / "demo-log.txt";
  auto log_out = std::make_shared<std::ofstream>(log_file, std::ios::app);
  engine::log().set_sink([log_out](std::string_view line) {
    if (*log_out) *log_out << line << '\n';
  });

  // Never name a folder as the place to look without saying it will be gone.
  const bool removed = scratch && !opts.keep_device;
  out << "demo: device folder " << device.string()
      << (removed ? " (removed at the end; --keep-device keeps it)" : "") << "\n"
      << "demo: screenshots in " << shots.string()
      << (removed && !opts.shots ? " (removed with it; --shots DIR keeps them)" : "") << "\n"
      << "demo: game log in " << log_file.string() << std::endl;
  std::string error;
  auto engine = boot(opts, error);
  if (!engine) {
    std::cerr << "error: " << error << '\n';
    return 2;
  }
  int levels = 0, won = 0;
  try {
    Demo demo(*engine, out, shots);
    won = demo.play(levels);
  } catch (const std::exception& ex) {
    out << "demo: stopped: " << ex.what() << std::endl;
    engine::log().set_sink({});
    return 1;
  }
  out << "demo: won " << won << " of " << levels << " levels" << std::endl;
  out << "demo: " << engine->services().ads().interstitials_shown() << " interstitials shown"
      << std::endl;
  engine->step();  // deliver what the last frame queued before the log file closes
  engine::log().set_sink({});
  return won == levels ? 0 : 1;
}

}  // namespace app
