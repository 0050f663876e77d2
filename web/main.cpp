// The game in a browser page (docs/web.md). The page (web/page/) reaches the
// running game through these exported calls:
//   pr_driver(line)      one headless-driver line on the running game; its answer line
//   pr_back_key()        the browser's back gesture, as the phone's back key
//   pr_open_sound()      opens the sound device (page.js, at the player's first gesture)
//   pr_frame_ms()        mean page time per frame since the last call (ms)
//   pr_set_running(on)   0 stops the frame loop's game steps (a test then steps the
//                        game itself with the driver's "frames N"); drawing goes on
#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/boot.hpp"
#include "app/options.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/driver.hpp"
#include "platform/web/web_backend.hpp"

namespace {

struct Page {
  app::Options options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::WebBackend> backend;
  std::ostringstream answers;
  std::unique_ptr<engine::Driver> driver;
  std::string last_answer;
};

Page* page = nullptr;  // lives as long as the page

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pr_driver(const char* line) {
  if (!page || !page->driver) return "error: the game has not started";
  page->answers.str({});
  try {
    if (!page->driver->execute(line)) page->answers << "ok\n";
  } catch (const std::exception& ex) {
    page->answers << "error: " << ex.what() << '\n';
  }
  page->last_answer = page->answers.str();
  while (!page->last_answer.empty() && page->last_answer.back() == '\n')
    page->last_answer.pop_back();
  return page->last_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void pr_back_key() {
  if (page && page->backend) page->backend->back_key();
}

EMSCRIPTEN_KEEPALIVE void pr_open_sound() {
  if (page && page->backend) page->backend->open_sound();
}

EMSCRIPTEN_KEEPALIVE double pr_frame_ms() {
  return page && page->backend ? page->backend->take_mean_frame_ms() : 0;
}

EMSCRIPTEN_KEEPALIVE void pr_set_running(int on) {
  if (page && page->backend) page->backend->set_running(on != 0);
}
}

namespace {

// The start is three tasks (each schedules the next), so the page gets a turn
// between them instead of one long block: the runtime, the options and the
// game's registered parts; the boot (store, build list, first scene); the window.

// The canvas, its drawing context, the fonts and the frame loop.
void open_window(void*) {
  std::string error;
  page->backend = engine::WebBackend::open(*page->engine, error);
  if (!page->backend) {
    std::cerr << "pocket-riddles: " << error << '\n';
    return;
  }
  page->backend->run();
}

void boot_game(void*) {
  std::string error;
  page->engine = app::boot(page->options, error);
  if (!page->engine) {
    std::cerr << "error: " << error << '\n';
    return;
  }
  engine::WebBackend::fetch_late_assets(*page->engine);
  page->driver = std::make_unique<engine::Driver>(*page->engine, page->answers);
  // The page's calls reach a booted game from now on (page.js).
  emscripten_run_script("window.prReady = true");
  if (page->options.headless) {
    engine::WebBackend::started();
    return;
  }
  emscripten_async_call(open_window, nullptr, 0);
}

}  // namespace

// The page's boot words (page.js: window.prBoot.arguments) are the desktop
// program's options (docs/web.md). `--headless`: no canvas and no frame loop,
// the game moves only by the driver's lines, as in a headless run (the shared
// transcripts); `--settings`, `--assets`, `--scene` as on the desktop.
int main(int argc, char** argv) {
  engine::log().set_sink([](std::string_view line) { std::cerr << line << '\n'; });
  auto opts = app::parse_options(argc, argv);
  if (!opts) return 2;  // the parser said what is wrong, in one line
  if (!opts->device_root) opts->device_root = "/device";  // on browser storage (web/storage.js)
  page = new Page;
  page->options = std::move(*opts);
  app::register_game();  // boot() finds it done
  emscripten_async_call(boot_game, nullptr, 0);
  return 0;
}
