#pragma once
// Where audio sources send their playback: the interface every backend
// implements (headless records it, the desktop mixes it for real).
#include "platform/core/components.hpp"

namespace engine {

struct PlayRequest {
  const AudioSource* source;
  const AudioClip* clip;
  float volume;  // source volume × one-shot scale
  bool loop;
  bool one_shot;  // over what the source plays, not replacing it
  bool audible;   // false when the listener is off or the source muted
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const PlayRequest& req) = 0;
  virtual void stop(const AudioSource& src) = 0;
  virtual bool is_playing(const AudioSource& src) const = 0;
  // The source's volume changed while it may be playing: its own clip
  // continues at `volume`. A backend that cannot change a playing sound's
  // level keeps the default, which leaves it as it started.
  virtual void set_volume(const AudioSource& src, float volume) {
    (void)src;
    (void)volume;
  }
  // The listener switch: off mutes everything that plays.
  virtual void set_listener_enabled(bool on) = 0;
  // Once per frame with the unscaled clock; ends finished sounds.
  virtual void update(double unscaled_now) = 0;
  // The source is going away: forget it.
  virtual void forget(const AudioSource& src) = 0;
};

}  // namespace engine
