#pragma once
// The headless backend's speaker: records every play request, so tests and
// the driver can read what would have been heard. Also the engine's speaker
// until a backend sets its own.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/audio_backend.hpp"

namespace engine {

// Records every request; a sound counts as playing for its clip's length
// (unscaled time) or until stopped, looping sounds until stopped.
class RecordingAudio : public AudioBackend {
 public:
  struct Event {
    std::uint64_t frame;
    std::string source;  // object path of the source
    std::string clip;    // asset path
    std::string kind;    // "play", "oneshot", "stop", "volume"
    bool audible;
    float volume;
  };
  void play(const PlayRequest& req) override;
  void stop(const AudioSource& src) override;
  bool is_playing(const AudioSource& src) const override;
  void set_volume(const AudioSource& src, float volume) override;
  void set_listener_enabled(bool on) override { listener_ = on; }
  void update(double unscaled_now) override;
  void forget(const AudioSource& src) override;
  const std::vector<Event>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  struct Voice {
    const AudioSource* source;
    double ends;  // < 0: loops until stopped
    bool main;    // the source's own clip (not a one-shot)
  };
  std::vector<Event> events_;
  std::vector<Voice> voices_;
  double now_ = 0;
  bool listener_ = true;
};

}  // namespace engine
