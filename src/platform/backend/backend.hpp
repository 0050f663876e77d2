#pragma once
// What a backend provides: the one interface that the headless driver, the
// desktop window and the browser build are peers behind (docs/backends.md has
// the folder rules and a checklist for adding one).
//
// A backend is the machine the engine runs on. It owns the frame loop's
// outside: it tells the engine what the player did, how much time passed, and
// shows what the engine drew. Everything else (objects, scripts, scenes,
// services) is the platform below it and is the same on every backend.
//
//   piece            what the backend does                 headless            desktop
//   input feed       describes the next frame through      driver commands     mouse, touch, keys
//                    engine.input() (core/input.hpp)
//   clock            engine.step(seconds) once per frame   fixed 1/fps step    measured frame time
//   present          draws the stepped frame and shows it  nothing             window renderer
//   text             rasterises UiText with the bundled    (in screenshots)    SDL_ttf
//                    font when it draws
//   audio            a speaker (core/audio_backend.hpp)   RecordingAudio      mixer
//                    handed to engine.set_audio()
//   screenshots      the current frame as PNG, through     software renderer, loaded on demand
//                    engine.capture_screen() (one path for
//                    scripts and the driver)
//   image decoding   image/decode.hpp unless the host      shared              shared
//                    decodes better (then same limits)
//   storage          a writable folder for the sandbox     a folder (default   a folder
//                    (services/sandbox.hpp), which holds   temporary)
//                    the preference store
//
// A backend's own libraries (SDL, a browser's runtime) are loaded only when
// that backend runs: the desktop backend is a module (pocket-riddles-desktop.so)
// that the program opens with dlopen the first time a window, a sound device
// or a screenshot is needed (backend/module.hpp).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;
class AudioBackend;

class Backend {
 public:
  virtual ~Backend() = default;

  // Lower-case name for log lines: "headless", "desktop", "web".
  virtual const char* name() const = 0;

  // One pass of the frame loop, in this order: feed the input that arrived
  // since the last pass, step the engine once with the clock's frame time,
  // present the frame. False once the player closed the window (or page) or
  // the engine asked to quit; the backend stops calling the engine then.
  virtual bool frame() = 0;

  // Runs frame() until it says stop and returns the process's exit status.
  // A backend whose host owns the loop (a browser's animation callback)
  // hands frame() to the host instead and returns at once.
  virtual int run() {
    while (frame()) {
    }
    return 0;
  }

  // The speaker the engine plays through while this backend runs.
  virtual AudioBackend& speaker() = 0;
};

// How the program asks for a window; the fields a backend does not know it
// ignores.
struct DesktopRequest {
  std::string title = "Pocket Riddles";
  bool software = false;  // the software renderer even when an accelerated one exists
  // The accelerated renderer even when it is GL drawn in software (llvmpipe
  // and the like), where the software painter is faster and is the default.
  bool accelerated = false;
  bool sound = true;  // open the sound device (else sounds stay recorded)
  // The window as the player left it last time (0 x 0: none kept), used
  // when no size was asked for, and whether it filled the screen.
  int width = 0, height = 0;
  bool fullscreen = false;
  // Called once when the window closes, with its windowed size and whether
  // it was full screen, so the next run can open it the same way.
  std::function<void(int width, int height, bool fullscreen)> on_close;
};

}  // namespace engine
