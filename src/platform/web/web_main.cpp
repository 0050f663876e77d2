// The game in a browser page: the desktop backend (SDL2 compiled to
// WebAssembly draws on the page's canvas, reads its pointer and keyboard
// events and plays through Web Audio), driven by the browser's frame
// callback instead of a blocking loop. docs/web.md.
//
// The page (web/shell.html) reaches the game through three exported calls:
//   pr_driver(line)      one headless-driver line on the running game; its answer line
//   pr_back_key()        the browser's back gesture, as the phone's back key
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
#include "platform/sdl/desktop.hpp"

namespace {

struct Page {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Desktop> desktop;
  std::ostringstream answers;
  std::unique_ptr<engine::Driver> driver;
  std::string last_answer;
  bool running = true;
};

Page* page = nullptr;

void on_frame() {
  if (!page->running) return;
  if (!page->desktop->frame(false)) emscripten_cancel_main_loop();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pr_driver(const char* line) {
  if (!page) return "error: the game has not started";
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
  if (!page) return;
  page->desktop->push_key(engine::Desktop::Key::Back, true);
  page->desktop->push_key(engine::Desktop::Key::Back, false);
}

EMSCRIPTEN_KEEPALIVE void pr_set_running(int on) {
  if (page) page->running = on != 0;
}
}

int main() {
  engine::log().set_sink([](std::string_view line) { std::cerr << line << '\n'; });
  app::Options opts;
  opts.device_root = "/device";  // mounted on browser storage by web/storage.js
  std::string error;
  page = new Page;  // lives as long as the page
  page->engine = app::boot(opts, error);
  if (!page->engine) {
    std::cerr << "error: " << error << '\n';
    return 2;
  }
  engine::DesktopOptions desk;
  page->desktop = engine::Desktop::open(*page->engine, desk, error);
  if (!page->desktop) {
    std::cerr << "pocket-riddles: " << error << '\n';
    return 1;
  }
  page->driver = std::make_unique<engine::Driver>(*page->engine, page->answers);
  // 0 fps: the browser's display refresh paces the frames.
  emscripten_set_main_loop(on_frame, 0, false);
  return 0;
}
