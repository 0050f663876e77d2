#include "app/window.hpp"

#include <iostream>
#include <memory>

#include "platform/core/log.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/log_file.hpp"

#ifdef PR_HAVE_SDL
#include "platform/sdl/desktop.hpp"
#include "platform/sdl/software_frame.hpp"
#endif

namespace app {

void start_desktop_log(const Options& opts) {
  namespace fs = std::filesystem;
  const fs::path root = opts.device_root ? *opts.device_root : engine::Sandbox::default_root();
  std::error_code ec;
  fs::create_directories(root, ec);
  auto file = std::make_shared<engine::storage::LogFile>(root / "log.txt");
  engine::log().set_level_sink(
      [file, verbose = opts.verbose](engine::LogLevel level, std::string_view line) {
        file->write(line);
        if (verbose || level == engine::LogLevel::warning) std::cerr << line << '\n';
      });
  file->open();
}

#ifdef PR_HAVE_SDL

int run_window(engine::Engine& e, const Options&) {
  std::string error;
  auto desktop = engine::Desktop::open(e, engine::DesktopOptions{}, error);
  if (!desktop) {
    std::cerr << "pocket-riddles: " << error << "; run with --headless to play without a window\n";
    return 1;
  }
  return desktop->run();
}

void install_renderer_hooks(engine::Engine& e) { engine::install_screen_capture(e); }

#else

int run_window(engine::Engine&, const Options&) {
  std::cerr << "pocket-riddles: this build has no desktop window; run with --headless\n";
  return 1;
}

void install_renderer_hooks(engine::Engine&) {}

#endif

}  // namespace app
