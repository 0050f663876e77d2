#include "app/window.hpp"

#include <fstream>
#include <iostream>
#include <memory>

#include "platform/core/log.hpp"
#include "platform/services/services.hpp"

#ifdef PR_HAVE_SDL
#include "platform/sdl/desktop.hpp"
#include "platform/sdl/software_frame.hpp"
#endif

namespace app {

#ifdef PR_HAVE_SDL

int run_window(engine::Engine& e, const Options&) {
  // The desktop keeps the log on stderr and in the sandbox, for reading after a session.
  auto file =
      std::make_shared<std::ofstream>(e.services().sandbox().root() / "log.txt", std::ios::app);
  engine::log().set_sink([file](std::string_view line) {
    std::cerr << line << '\n';
    if (*file) *file << line << std::endl;
  });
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
