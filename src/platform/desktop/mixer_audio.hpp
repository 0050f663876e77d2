#pragma once
// Sound through the mixer: clips decoded once per asset path and kept while
// they are used, one mixer channel per playing sound. A source's own clip plays on its "main"
// channel (play() restarts it from the beginning); one-shots take extra channels and play over it.
// is_playing() asks the mixer about the main channel.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/audio_backend.hpp"

struct Mix_Chunk;

namespace engine {

class Engine;

class MixerAudio : public AudioBackend {
 public:
  // Opens the sound device. With none (or a mixer that fails to open) writes
  // one log line saying sounds stay recorded and returns nullptr: the engine
  // keeps its RecordingAudio.
  static std::unique_ptr<MixerAudio> open(Engine& e);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void play(const PlayRequest& req) override;
  void stop(const AudioSource& src) override;
  bool is_playing(const AudioSource& src) const override;
  void set_volume(const AudioSource& src, float volume) override;
  void set_listener_enabled(bool on) override;
  // Follows the main camera's listener switch and frees finished channels.
  void update(double unscaled_now) override;
  void forget(const AudioSource& src) override;

  // What the mixer does for a source now: channels sounding for it and the
  // loudest volume it is mixed at (0..1; 0 when muted by the listener).
  struct Sounding {
    int channels = 0;
    float volume = 0;
  };
  Sounding sounding(const AudioSource& src) const;
  const char* driver() const;

  // A decoded clip takes 176 KB a second of sound at the device's format
  // (a level's spoken question about half a megabyte); one neither sounding
  // nor started for this long is freed, and decoded again (a millisecond or
  // two) when it plays next, so playing level after level keeps only the
  // clips in use. Unscaled seconds.
  static constexpr double kIdleSecondsBeforeRelease = 10;
  // Clips decoded and held now.
  size_t decoded_clips() const;

 private:
  explicit MixerAudio(Engine& e);
  Mix_Chunk* chunk(const AudioClip& clip);
  int free_channel();
  void apply_volume(int channel);

  struct Voice {
    const AudioSource* source = nullptr;
    bool main = false;
    bool audible = true;
    float volume = 1;  // requested, 0..1
  };
  Engine& engine_;
  std::vector<Voice> voices_;  // index = mixer channel
  struct Decoded {
    Mix_Chunk* chunk = nullptr;  // none: the clip cannot be decoded (logged once)
    double last_started = 0;     // unscaled seconds
  };
  void release_idle_clips();
  std::unordered_map<std::string, Decoded> chunks_;
  double now_ = 0;  // unscaled seconds, as of the last update()
  bool listener_ = true;
};

}  // namespace engine
