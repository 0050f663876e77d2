#include "app/boot.hpp"

#include <cstdlib>
#include <iostream>

#include "app/desktop.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/net/download.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/device.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/services.hpp"

namespace app {

namespace fs = std::filesystem;

fs::path default_assets_root() {
  if (const char* env = std::getenv("POCKET_RIDDLES_ASSETS"); env && *env) return env;
  // Installed: PREFIX/bin/pocket-riddles finds PREFIX/share/pocket-riddles/assets.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed =
        exe.parent_path().parent_path() / "share" / "pocket-riddles" / "assets";
    if (fs::exists(installed / "build.json", ec)) return installed;
  }
  return PR_SOURCE_ASSETS_DIR;
}

namespace {
// Why a path given as a data file (scene, settings, build list) cannot be
// read as one; empty when it is a regular file (links followed: the assets
// are the game's own). A folder or FIFO read as a file would end the run in
// an allocation failure or wait for ever.
std::string not_a_data_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_type type = fs::status(file, ec).type();
  if (type == fs::file_type::regular) return {};
  if (type == fs::file_type::not_found) return file.string() + ": no such file";
  if (type == fs::file_type::directory) return file.string() + ": is a folder, not a file";
  return file.string() + ": is not a regular file";
}
}  // namespace

std::unique_ptr<engine::Engine> make_engine(const engine::EngineConfig& cfg) {
  engine::EngineParts parts;
  parts.assets = std::make_shared<engine::Assets>(cfg.assets_root);
  parts.speaker = std::make_shared<engine::RecordingAudio>();
  parts.services = [&cfg](engine::World& world) {
    return std::make_shared<engine::Services>(world, cfg.device_root, cfg.package, cfg.assets_root);
  };
  auto e = std::make_unique<engine::Engine>(cfg, std::move(parts));
  e->add_pump([s = &e->services()] { s->pump(); });
  return e;
}

std::unique_ptr<engine::Engine> boot(const Options& opts, std::string& error) {
  register_game();
  engine::EngineConfig cfg;
  cfg.assets_root = opts.assets ? *opts.assets : default_assets_root();
  // A wrong folder would otherwise be a black window: say what is missing.
  std::error_code ec;
  if (!fs::is_directory(cfg.assets_root, ec)) {
    error = "no assets folder at " + cfg.assets_root.string();
    return nullptr;
  }
  // The window and the demo need the game's scenes; a driver run may drive
  // the services alone.
  const bool plays = opts.demo || !(opts.headless || opts.script);
  if (plays && !opts.scene && !fs::exists(cfg.assets_root / "build.json", ec)) {
    error = "the assets folder " + cfg.assets_root.string() +
            " has no build.json (the list of the game's scenes): is it the game's assets folder?";
    return nullptr;
  }
  if (!plays && !opts.scene && !fs::exists(cfg.assets_root / "build.json", ec)) {
    // Allowed (the driver's service commands need no scene), but never silent: a
    // mistyped folder would otherwise look like a game that shows nothing.
    std::cerr << "pocket-riddles: the assets folder " << cfg.assets_root.string()
              << " has no build.json: no scene is loaded, only the driver's service commands"
                 " work\n";
  }
  cfg.device_root = opts.device_root ? *opts.device_root : engine::Sandbox::default_root();
  if (cfg.device_root.empty()) {
    error =
        "no home folder to keep progress in (HOME is unset and the user database names"
        " none): give one with --device-root DIR";
    return nullptr;
  }
  cfg.fixed_frame_seconds = 1.0f / static_cast<float>(opts.fps);
  auto e = make_engine(cfg);
  install_renderer_hooks(*e);
  if (opts.download_timeout_ms > 0) {
    engine::DownloadLimits limits = e->services().downloads().limits();
    limits.total_timeout_ms = opts.download_timeout_ms;
    e->services().downloads().set_limits(limits);
  }
  // The emulated phone's screen comes from device.json unless the command
  // line sets a size or asks for portrait. It is the display: each scene
  // then either takes its shape or keeps its own (engine.hpp, set_display).
  engine::Screen display = e->screen();
  if (opts.size_given || opts.portrait) {
    display.width = opts.portrait && !opts.size_given ? opts.height : opts.width;
    display.height = opts.portrait && !opts.size_given ? opts.width : opts.height;
    display.orientation = display.height > display.width ? engine::Orientation::Portrait
                                                         : engine::Orientation::LandscapeLeft;
  } else {
    e->services().device().apply_screen(display);
  }
  e->set_display(display);
  try {
    std::shared_ptr<engine::ParsedBuildList> list;
    const fs::path build = cfg.assets_root / "build.json";
    std::error_code ec;
    if (fs::exists(build, ec)) {
      if (error = not_a_data_file(build); !error.empty()) return nullptr;
      list = engine::load_build_list(build, e->assets());
    } else {
      list = std::make_shared<engine::ParsedBuildList>();
    }
    fs::path settings = opts.settings ? *opts.settings : cfg.assets_root / "deployment.json";
    if (opts.settings || fs::exists(settings, ec)) {
      if (error = not_a_data_file(settings); !error.empty()) return nullptr;
      list->settings = engine::load_settings(settings, e->assets());
    }
    e->set_build_list(list);
    e->services().configure(list->settings.services);
    if (opts.scene) {
      const int index = list->index_of(*opts.scene);
      if (index >= 0) {
        e->load_scene_now(list->scene(static_cast<size_t>(index)));
      } else if (fs::exists(*opts.scene, ec)) {
        if (error = not_a_data_file(*opts.scene); !error.empty()) return nullptr;
        e->load_scene_now(engine::parse_scene(*opts.scene, e->assets()));
      } else {
        error = "no scene named or at '" + *opts.scene + "'";
        return nullptr;
      }
    } else if (list->scene_count() > 0) {
      e->load_scene_now(list->scene(0));
    }
  } catch (const engine::SceneError& ex) {
    error = ex.what();
    return nullptr;
  } catch (const std::exception& ex) {
    // Any other failure while reading the data is still the data's: an
    // error line and status 2, never an abort.
    error = std::string("cannot start: ") + ex.what();
    return nullptr;
  }
  return e;
}

}  // namespace app
