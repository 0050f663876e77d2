/*
 * Turns what a source is told to do into calls on the engine's audio backend. The source keeps
 * only its settings; whether it is playing is asked of the backend each time. Levels are
 * multiplied by the mix's gain for the clip's path on the way out, so the volume field stays
 * unscaled.
 */
#include "platform/core/audio_components.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace engine {

// --- Audio --------------------------------------------------------------------------

namespace {
// A scene without a main camera counts as listening.
bool listener_on(Engine& e) {
  Camera* cam = e.main_camera();
  return !cam || cam->listenerEnabled;
}
}  // namespace

// The flag changes before play() is called, because play() does nothing on a disabled source.
// Setting the same value again returns early and so does not restart the sound.
void AudioSource::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (!on)
    stop();
  else if (playOnAwake && object().active_in_hierarchy())
    play();
}

// A muted source still sends its request, marked inaudible. Volume 0.5 with a gain of 0.4 is sent
// as 0.2.
void AudioSource::play() {
  if (!active_and_enabled() || !clip) return;
  Engine& e = object().engine();
  e.audio().play({this, clip.get(), volume * e.audio_mix().gain_for(clip->path), loop, false,
                  listener_on(e) && !mute});
}

void AudioSource::play_one_shot(const ClipRef& c, float volume_scale) {
  if (!active_and_enabled() || !c) return;
  Engine& e = object().engine();
  e.audio().play({this, c.get(), volume * volume_scale * e.audio_mix().gain_for(c->path), false,
                  true, listener_on(e) && !mute});
}

void AudioSource::stop() {
  if (!object().engine().audio().is_playing(*this)) return;
  object().engine().audio().stop(*this);
}

bool AudioSource::is_playing() const { return object().engine().audio().is_playing(*this); }

void AudioSource::set_volume(float v) {
  if (v == volume) return;
  volume = v;
  Engine& e = object().engine();
  e.audio().set_volume(*this, clip ? v * e.audio_mix().gain_for(clip->path) : v);
}

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .property("enabled", &AudioSource::enabled, &AudioSource::set_enabled)
      .property("isPlaying", &AudioSource::is_playing, nullptr)
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop)
      .method("SetVolume", &AudioSource::set_volume);
}

}  // namespace engine
