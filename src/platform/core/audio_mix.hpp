#pragma once
// The phone's own volume for three kinds of sound, as a grown-up sets it:
// music, the recorded voice and the effects. Every source's level is scaled
// by its kind's level on the way to the speaker (play, one-shot, a volume
// change), so what the game's own switches and volumes let through is
// scaled, never undone: a source at 0.2 with music at 50 % plays at 0.1.
#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

class Engine;

enum class SoundKind : std::uint8_t { Music, Voice, Effects, Count };

// A clip's kind, by where it lives in the assets: voice/… is the voice, a
// file whose name begins with "music" is music, everything else an effect.
SoundKind sound_kind_of(std::string_view clip_path);
const char* to_string(SoundKind k);  // "music", "voice", "effects"

struct AudioMix {
  std::array<float, static_cast<size_t>(SoundKind::Count)> level{1, 1, 1};  // 0..1 each
  bool voice_on = true;

  float gain(SoundKind k) const {
    if (k == SoundKind::Voice && !voice_on) return 0;
    return level[static_cast<size_t>(k)];
  }
  float gain_for(std::string_view clip_path) const { return gain(sound_kind_of(clip_path)); }
  friend bool operator==(const AudioMix&, const AudioMix&) = default;
};

// Sets the engine's mix and gives every source that plays its new level at once.
void set_audio_mix(Engine& e, const AudioMix& mix);

}  // namespace engine
