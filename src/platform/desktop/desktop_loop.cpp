// One frame of the window: events, one engine step with the measured frame
// time, the paint (skipped when the picture has not changed, so an idle
// screen costs the step and one walk of the frame), the sound device after
// the first frame, and the wait for the next frame.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/desktop/desktop_impl.hpp"

namespace engine {

namespace {
// A stall (a window drag, a debugger) is not a jump in game time.
constexpr float kMaxFrameSeconds = 1.0f / 3;
}  // namespace

bool Desktop::Impl::step(bool pace) {
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  const int fps = e.screen().targetFrameRate > 0 ? e.screen().targetFrameRate : 60;
  const std::uint64_t period = std::max<std::uint64_t>(freq / static_cast<std::uint64_t>(fps), 1);
  const std::uint64_t now = SDL_GetPerformanceCounter();
  float dt = 1.0f / static_cast<float>(fps);
  if (last_counter)
    dt = static_cast<float>(static_cast<double>(now - last_counter) / static_cast<double>(freq));
  last_counter = now;
  dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);

  SDL_Event ev;
  while (SDL_PollEvent(&ev)) on_event(ev);
  if (quit) return false;
  feed.flush(e.input());
  e.step(dt);
  if (e.quit_requested()) return false;

  relayout(false);
  keep_screen_awake();
  // An unchanged picture is neither painted nor presented: an idle
  // screen costs the step and one walk of the frame.
  const bool paint = must_present || capture || frame->picture_changed(e, view);
  must_present = false;
  if (paint) {
    present();
    ++presented;
  }
  if (first_present_ms == 0) {
    first_present_ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    set_window_icon();  // decoding it would delay the first frame
  }
  if (opts.sound && !sound_tried) open_sound();

  if (pace) wait_for_next_frame(now, period, freq);
  return true;
}

// Screen.sleepTimeout -1 is "never sleep": no screen saver while playing.
void Desktop::Impl::keep_screen_awake() {
  const bool keep_awake = e.screen().sleepTimeout == -1;
  if (keep_awake != (SDL_IsScreenSaverEnabled() == SDL_TRUE)) return;
  if (keep_awake)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

// Fixed deadlines keep the average rate exact; a late frame starts a new
// schedule. Counter units: SDL's performance counter, `freq` ticks a second.
void Desktop::Impl::wait_for_next_frame(std::uint64_t frame_start, std::uint64_t period,
                                        std::uint64_t freq) {
  next_deadline = next_deadline ? next_deadline + period : frame_start + period;
  const std::uint64_t after = SDL_GetPerformanceCounter();
  if (after > next_deadline + period) {
    next_deadline = after;
  } else if (after < next_deadline) {
    const double ms =
        static_cast<double>(next_deadline - after) * 1000.0 / static_cast<double>(freq);
    if (ms >= 1) SDL_Delay(static_cast<Uint32>(ms));
  }
}

// After the first frame is on screen (the window shows sooner): the sound
// device, and the sounds the scene already started (music played on awake
// at start-up went to the recording backend) start again on it.
void Desktop::Impl::open_sound() {
  sound_tried = true;
  audio = MixerAudio::open(e);
  if (!audio) return;
  std::vector<AudioSource*> playing;
  struct Walk {
    static void run(const SceneObject& o, AudioBackend& old, std::vector<AudioSource*>& out) {
      for (const auto& c : o.components())
        if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && old.is_playing(*a))
          out.push_back(a);
      for (const SceneObject* ch : o.children()) run(*ch, old, out);
    }
  };
  for (const SceneObject* r : e.roots()) Walk::run(*r, e.audio(), playing);
  e.set_audio(audio.get());
  for (AudioSource* a : playing) a->play();
}

}  // namespace engine
