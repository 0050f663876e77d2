/*
 * Plays the engine in a window opened through the desktop backend module, with the log written to
 * the device folder. The module is looked up by name wherever it is needed, and a null result ends
 * that operation with a failure value.
 */
#include "app/window.hpp"

#include <chrono>
#include <iostream>
#include <memory>

#include "app/boot.hpp"
#include "platform/backend/module.hpp"
#include "platform/core/log.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/log_file.hpp"

namespace app {

void start_desktop_log(const Options& opts) {
  namespace fs = std::filesystem;
  const fs::path root = opts.device_root ? *opts.device_root : engine::Sandbox::default_root();
  std::error_code ec;
  // The error code overload reports a failure in ec instead of throwing, so the start continues.
  fs::create_directories(root, ec);
  auto file = std::make_shared<engine::storage::LogFile>(root / "log.txt");
  // The lambda shares ownership of the file and copies the verbose flag, so neither depends on
  // this call's locals. The file receives each line unchanged; stderr gets only warnings unless
  // verbose is set.
  engine::log().set_level_sink(
      [file, verbose = opts.verbose](engine::LogLevel level, std::string_view line) {
        file->write(line);
        if (verbose || level == engine::LogLevel::warning) std::cerr << line << '\n';
      });
  file->open();
}

int run_window(engine::Engine& e, const Options& opts) {
  std::string error;
  // Measures the module lookup alone, before any window is requested.
  const auto t0 = std::chrono::steady_clock::now();
  const engine::BackendModule* desktop = engine::backend_module("desktop", error);
  const double load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!desktop) {
    std::cerr << "pocket-riddles: " << error << "; run with --headless\n";
    return 1;
  }
  // Part of the time from start-up to the first frame on screen (docs/desktop.md).
  engine::log().write("desktop: backend module and its libraries loaded in " +
                      std::to_string(static_cast<int>(load_ms + 0.5)) + " ms");
  engine::WindowRequest request;
  // With no renderer given, both comparisons are false and neither kind is requested.
  request.software = opts.renderer == "software";
  request.accelerated = opts.renderer == "accelerated";
  // A null backend means the window could not be opened, and error then supplies the printed
  // reason.
  auto backend = desktop->open(e, request, error);
  if (!backend) {
    std::cerr << "pocket-riddles: " << error << "; run with --headless to play without a window\n";
    return 1;
  }
  return backend->run();
}

bool show_message_window(const Options& opts, const std::string& text) {
  std::string error;
  const engine::BackendModule* desktop = engine::backend_module("desktop", error);
  // The module is tested first, so a missing one gives false without a call through null.
  return desktop && desktop->show_message("Pocket Riddles", text,
                                          (opts.assets ? *opts.assets : default_assets_root()) /
                                              "fonts" / "Andika-Regular.ttf");
}

void install_renderer_hooks([[maybe_unused]] engine::Engine& e) {
#ifdef PR_HAVE_SDL
  // The renderer (and its libraries) load at the first screenshot, not at start-up.
  auto capture = std::make_shared<std::function<bool(const std::filesystem::path&)>>();
  // The drawing function is cached in shared storage after the first success; a failed load leaves
  // it empty and is tried again next time. The engine is captured by reference, so it must still
  // exist when the hook runs.
  e.capture_screen = [capture, &e](const std::filesystem::path& file) {
    if (!*capture) {
      std::string error;
      const engine::BackendModule* desktop = engine::backend_module("desktop", error);
      if (!desktop) {
        engine::log().write("screenshot: " + error);
        return false;
      }
      *capture = desktop->screen_capture(e);
    }
    return (*capture)(file);
  };
#endif
}

}  // namespace app
