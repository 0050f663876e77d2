#pragma once
// The window's state, shared by the files of the desktop backend, each one
// seam of a frame: desktop_window.cpp opens the window, picks the renderer
// and presents; desktop_input.cpp turns SDL events into fingers and keys;
// desktop_loop.cpp runs one frame (step, idle skip, pacing) and opens the
// sound; desktop.cpp is the public face. Private to platform/desktop/.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/input.hpp"
#include "platform/core/math.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/finger_feed.hpp"
#include "platform/desktop/frame_renderer.hpp"
#include "platform/desktop/mixer_audio.hpp"
#include "platform/desktop/painter.hpp"
#include "platform/desktop/view.hpp"

namespace engine {

struct Desktop::Impl {
  using Clock = std::chrono::steady_clock;
  static constexpr int kMouseFinger = 0;

  Engine& e;
  DesktopOptions opts;
  Clock::time_point opened;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // accelerated path only
  std::unique_ptr<Painter> painter;
  std::unique_ptr<FrameRenderer> frame;
  SDL_Surface* scratch = nullptr;  // software path, when the window's pixels are not 0xXXRRGGBB
  std::unique_ptr<MixerAudio> audio;
  FingerFeed feed;
  View view;
  bool accelerated = false;
  std::string renderer_label;
  bool quit = false;
  bool sdl_up = false;
  bool sound_tried = false;
  bool must_present = true;     // the next frame is shown even if its picture is the same
  std::uint64_t presented = 0;  // frames painted and presented
  double first_present_ms = 0;
  Texture* capture = nullptr;
  std::uint64_t last_counter = 0;
  std::uint64_t next_deadline = 0;
  int shift_finger = -1;               // finger held by Left Shift
  int windowed_w = 0, windowed_h = 0;  // the size to go back to after fullscreen
  bool fullscreen = false;
  // Full screen made by hand (moved and sized over the display) where no
  // window manager acts on SDL's request (window_manager.hpp).
  bool fullscreen_by_hand = false;
  // The SDL touch finger holding each of our finger indices, where touch_used says so.
  std::array<SDL_FingerID, Input::kMaxTouches> touch_ids{};
  std::array<bool, Input::kMaxTouches> touch_used{};

  Impl(Engine& engine, const DesktopOptions& o) : e(engine), opts(o), opened(Clock::now()) {}
  ~Impl();

  // desktop_window.cpp
  bool open(std::string& error);
  bool choose_painter(std::string& error);
  void set_window_icon();
  void output_size(int& w, int& h) const;
  void relayout(bool shape_changed);
  static void resize(Texture& t, int w, int h);
  void present();

  // desktop_input.cpp
  Vec2 to_screen(float wx, float wy) const;
  bool ad_takes_press(Vec2 p);
  bool gate_takes_key(SDL_Keycode sym);
  int touch_slot(SDL_FingerID id) const;
  void release_all(bool cancelled);
  void toggle_fullscreen() { set_fullscreen(!fullscreen); }
  void set_fullscreen(bool on);
  void on_key(const SDL_KeyboardEvent& k, bool down);
  void on_event(const SDL_Event& ev);

  // desktop_loop.cpp
  bool step(bool pace);
  void keep_screen_awake();
  void wait_for_next_frame(std::uint64_t frame_start, std::uint64_t period, std::uint64_t freq);
  void open_sound();
};

}  // namespace engine
