#pragma once
// The desktop window: an SDL window and renderer running the engine's frame
// loop at the screen's target frame rate, with mouse, touch and keyboard as
// the phone's fingers and keys, and the mixer as its speaker
// (docs/desktop.md).
//
//   left mouse button      finger 0
//   hold Left Shift        a second finger, held at second_finger_point()
//   touch screen           fingers, lowest free index first
//   Esc / Android back     back key;  Down arrow: down key
//   F11                    fullscreen on/off
//
// The engine's screen is fitted into the window with bars (view.hpp); the
// screen turns portrait when the window is taller than wide.
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/view.hpp"

namespace engine {

class Engine;
struct Texture;

// The window's class (X11 WM_CLASS, Wayland app id): the desktop entry's
// name, so docks and task bars tie the window to its launcher and icon.
// packaging/com.qelt.pocketriddles.desktop names it as StartupWMClass too.
inline constexpr const char* kWindowClass = "com.qelt.pocketriddles";

struct DesktopOptions {
  std::string title = "Pocket Riddles";
  bool software = false;      // the software painter even when an accelerated renderer exists
  bool accelerated = false;   // the accelerated renderer even when its GL is drawn in software
  bool sound = true;          // open the sound device (else sounds stay recorded)
  int width = 0, height = 0;  // the window's size when > 0, else the phone's screen size
  bool fullscreen = false;    // open filling the screen (F11 goes back to the size above)
};

class Desktop {
 public:
  // Opens a window at the engine's screen size (smaller when the display is
  // smaller). No display: nullptr and `error` says so.
  static std::unique_ptr<Desktop> open(Engine& e, const DesktopOptions& opts, std::string& error);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Runs frames until the window is closed or the engine quits; exit status.
  int run();
  // One pass: events, one engine step with the measured frame time, draw,
  // present, and (when `pace`) the wait for the next frame. False once the
  // window was closed or the engine asked to quit.
  bool frame(bool pace = true);
  // Opens the sound device now (once), when DesktopOptions::sound left it to
  // the caller: the browser opens it at the player's first gesture.
  void open_sound();

  // The fit of the engine's screen into the window, as of the last frame.
  const View& view() const;
  // The window's size out of full screen (what F11 goes back to) and
  // whether it fills the screen now.
  struct Placement {
    int width = 0, height = 0;
    bool fullscreen = false;
  };
  Placement placement() const;
  // The window's size as the display server has it, where it says (X11):
  // for checking that what SDL believes is what the screen shows.
  std::optional<Placement> on_server() const;
  const char* renderer_name() const;
  bool accelerated() const;
  // Milliseconds from the start of open() to the first presented frame; 0 before it.
  double first_present_ms() const;
  // Frames painted and presented so far (an unchanged picture is neither).
  std::uint64_t presented_frames() const;

  // The next presented frame is also copied into `out` (RGBA8, row 0 at the
  // top, the window's output size), as it was drawn before presenting.
  void capture_next_frame(Texture* out);

  // Synthetic events through SDL's queue, in window coordinates (top-left
  // origin), as the platform would deliver them; for tests and tools.
  void push_mouse_button(float window_x, float window_y, bool down);
  // Digit0 + n is the digit n (0..9) of the keyboard's top row.
  enum class Key { Escape, Back, Down, F11, LeftShift, Backspace, Return, Digit0 };
  void push_key(Key key, bool down);
  void push_digit(int digit, bool down);
  // A touch-screen finger: `phase` 0 down, 1 move, 2 up; x, y as fractions of the window.
  void push_touch(long long finger, float x, float y, int phase);
  void push_quit();
  void resize_window(int w, int h);

 private:
  struct Impl;
  explicit Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
