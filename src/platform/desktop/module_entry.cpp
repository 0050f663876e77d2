// The desktop backend as a module: the table the program finds with dlsym
// (backend/module.hpp). Built into pocket-riddles-desktop.so, and linked
// straight into the tests and benchmarks.
#include "platform/backend/module.hpp"
#include "platform/core/engine.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/message_window.hpp"
#include "platform/desktop/software_frame.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/services.hpp"
#include "platform/services/urls.hpp"

namespace engine {

namespace {

class DesktopBackend : public Backend {
 public:
  DesktopBackend(Engine& e, std::unique_ptr<Desktop> desktop,
                 std::function<void(int, int, bool)> on_close)
      : engine_(e), desktop_(std::move(desktop)), on_close_(std::move(on_close)) {}
  const char* name() const override { return "desktop"; }
  bool frame() override { return desktop_->frame(); }
  int run() override {
    const int status = desktop_->run();
    if (on_close_) {
      const Desktop::Placement p = desktop_->placement();
      on_close_(p.width, p.height, p.fullscreen);
    }
    return status;
  }
  AudioBackend& speaker() override { return engine_.audio(); }

 private:
  Engine& engine_;
  std::unique_ptr<Desktop> desktop_;
  std::function<void(int, int, bool)> on_close_;
};

// The engine's screen capture (Engine::set_screen_capture): renders the
// current frame in software, with or without a window.
Engine::ScreenCapture make_capture(Engine& e) {
  auto frame = std::make_shared<SoftwareFrame>();
  return [frame, &e](const std::filesystem::path& file) { return frame->write_png(e, file); };
}

std::unique_ptr<Backend> open_desktop(Engine& e, const DesktopRequest& request,
                                      std::string& error) {
  DesktopOptions opts;
  opts.title = request.title;
  opts.software = request.software;
  opts.accelerated = request.accelerated;
  opts.sound = request.sound;
  opts.width = request.width;
  opts.height = request.height;
  opts.fullscreen = request.fullscreen;
  auto desktop = Desktop::open(e, opts, error);
  if (!desktop) return nullptr;
  // A player at a desktop: web pages open in the browser (through the
  // desktop's opener, never a shell); headless runs only record them.
  e.services().urls().set_desktop(true);
  return std::make_unique<DesktopBackend>(e, std::move(desktop), request.on_close);
}

const BackendModule kDesktopModule{BackendModule::kAbi, "desktop", open_desktop, make_capture,
                                   show_message_window};

}  // namespace

}  // namespace engine

extern "C" __attribute__((visibility("default"))) const engine::BackendModule*
pr_backend_module_desktop() {
  return &engine::kDesktopModule;
}
