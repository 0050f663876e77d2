#include "app/window.hpp"

#include <fstream>
#include <iostream>
#include <memory>

#include "platform/backend/module.hpp"
#include "platform/core/log.hpp"
#include "platform/services/services.hpp"

namespace app {

int run_window(engine::Engine& e, const Options&) {
  std::string error;
  const engine::BackendModule* desktop = engine::backend_module("desktop", error);
  if (!desktop) {
    std::cerr << "pocket-riddles: " << error << "; run with --headless\n";
    return 1;
  }
  // The desktop keeps the log on stderr and in the sandbox, for reading after a session.
  auto file =
      std::make_shared<std::ofstream>(e.services().sandbox().root() / "log.txt", std::ios::app);
  engine::log().set_sink([file](std::string_view line) {
    std::cerr << line << '\n';
    if (*file) *file << line << std::endl;
  });
  auto backend = desktop->open(e, engine::WindowRequest{}, error);
  if (!backend) {
    std::cerr << "pocket-riddles: " << error << "; run with --headless to play without a window\n";
    return 1;
  }
  return backend->run();
}

void install_renderer_hooks([[maybe_unused]] engine::Engine& e) {
#ifdef PR_HAVE_SDL
  // The renderer (and its libraries) load at the first screenshot, not at start-up.
  auto capture = std::make_shared<std::function<bool(const std::filesystem::path&)>>();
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
