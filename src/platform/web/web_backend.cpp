#include "platform/web/web_backend.hpp"

#include <emscripten/emscripten.h>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/software_frame.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/services.hpp"

// EM_ASM names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace engine {

WebBackend::WebBackend(Engine& e, std::unique_ptr<Desktop> desktop)
    : engine_(e), desktop_(std::move(desktop)) {
  // Photos and the driver's screenshots render the frame in software.
  auto frame = std::make_shared<SoftwareFrame>();
  e.set_screen_capture(
      [frame, &e](const std::filesystem::path& png) { return frame->write_png(e, png); });
}
WebBackend::~WebBackend() = default;

std::unique_ptr<WebBackend> WebBackend::open(Engine& e, std::string& error) {
  DesktopOptions opts;
  opts.sound = false;  // open_sound(), at the first gesture
  auto desktop = Desktop::open(e, opts, error);
  if (!desktop) return nullptr;
  return std::unique_ptr<WebBackend>(new WebBackend(e, std::move(desktop)));
}

bool WebBackend::frame() {
  // No pacing wait: the browser calls once per display refresh, and a wait
  // inside the callback would spin the page's only thread.
  if (!running_) return true;
  const double start = emscripten_get_now();
  const bool more = desktop_->frame(false);
  busy_ms_ += emscripten_get_now() - start;
  ++frames_;
  if (!drew_) {
    drew_ = true;
    started();
  }
  return more;
}

double WebBackend::take_mean_frame_ms() {
  const double mean = frames_ ? busy_ms_ / frames_ : 0;
  busy_ms_ = 0;
  frames_ = 0;
  return mean;
}

// The game asked to end (the menu's Leave, Yes): a page cannot close its
// own tab, so the page shows its end screen instead of a frozen picture.
// Everything is saved first; the page stops the sound (page.js: prGameEnded).
void WebBackend::end() {
  emscripten_cancel_main_loop();
  engine_.audio().set_listener_enabled(false);
  engine_.services().prefs().save();
  emscripten_run_script("window.prGameEnded && window.prGameEnded()");
}

int WebBackend::run() {
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* backend = static_cast<WebBackend*>(self);
        if (!backend->frame()) backend->end();
      },
      this, 0, false);  // 0 fps: the display's refresh paces the frames
  return 0;
}

void WebBackend::started() { emscripten_run_script("window.prStarted && window.prStarted()"); }

void WebBackend::fetch_late_assets(Engine& e) {
  e.request_asset = [](const std::string& asset_path) {
    EM_ASM(
        {
          if (window.prLevels) window.prLevels.want(UTF8ToString($0));
        },
        asset_path.c_str());
  };
}

AudioBackend& WebBackend::speaker() { return engine_.audio(); }

void WebBackend::open_sound() { desktop_->open_sound(); }

void WebBackend::back_key() {
  desktop_->push_key(Desktop::Key::Back, true);
  desktop_->push_key(Desktop::Key::Back, false);
}

}  // namespace engine
