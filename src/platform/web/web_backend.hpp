#pragma once
// The browser backend (backend/backend.hpp): the desktop backend's window,
// input, text and sound compiled to WebAssembly (SDL2 draws on the page's
// canvas, reads its pointer and key events and plays through Web Audio), with
// the browser's animation callback as the frame loop. docs/web.md.
#include <memory>

#include "platform/backend/backend.hpp"

namespace engine {

class Desktop;

class WebBackend : public Backend {
 public:
  // Opens the canvas for the booted engine; nullptr and `error` when it cannot.
  static std::unique_ptr<WebBackend> open(Engine& e, std::string& error);
  ~WebBackend() override;
  // Asset files that come after the start (each level's pack) are asked of
  // the page (web/page/levels.js: prLevels.want), with or without a canvas.
  static void fetch_late_assets(Engine& e);
  // Tells the page the game is running (page.js: prStarted): after the first
  // frame it drew, or once a game with no canvas has booted.
  static void started();

  const char* name() const override { return "web"; }
  bool frame() override;
  // Hands frame() to the browser's animation callback and returns at once.
  int run() override;
  AudioBackend& speaker() override;

  // The sound device, opened at the player's first gesture (page.js): a
  // browser keeps audio suspended until one anyway, and opening it (its first
  // audio context) is the longest part of the first frame otherwise. Until
  // then sounds are recorded; those still playing then start on the device.
  void open_sound();
  // The browser's back gesture (or Escape): the phone's back key in the next frame.
  void back_key();
  // Off: the animation callback only draws, the engine is stepped by whoever
  // calls Engine::step (a test driving frames itself).
  void set_running(bool on) { running_ = on; }
  // Mean milliseconds of the page's own work per frame (events, game step,
  // drawing, handing the picture to the browser) since the last call; 0 when
  // no frame ran. For the frame-time figure.
  double take_mean_frame_ms();

 private:
  WebBackend(Engine& e, std::unique_ptr<Desktop> desktop);
  void end();
  Engine& engine_;
  std::unique_ptr<Desktop> desktop_;
  bool running_ = true;
  bool drew_ = false;
  double busy_ms_ = 0;
  int frames_ = 0;
};

}  // namespace engine
