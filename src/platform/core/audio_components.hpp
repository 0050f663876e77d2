#pragma once
// Sound: clips and the sources that play them (through the AudioBackend).
#include <string>
#include <vector>

#include "platform/core/codec.hpp"
#include "platform/core/object.hpp"
#include "platform/core/value.hpp"

namespace engine {

struct AudioClip {
  std::string path;  // asset path, the key the audio backend caches under
  float length = 0;  // seconds, read from the file header
};

class AudioSource : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::AudioSource;
  ClipRef clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  // Off: what plays stops (a disabled source is silent); back on, on an
  // active object, a playOnAwake source starts again.
  void set_enabled(bool on) override;
  void play();
  void play_one_shot(const ClipRef& c, float volume_scale = 1);
  void stop();
  bool is_playing() const;
  // Sets `volume` and applies it at once to what the source plays (its own
  // clip; one-shots keep the level they started at).
  void set_volume(float v);
  static void describe(ClassBuilder<AudioSource>& c);
};

}  // namespace engine
