/*
 * Sorts clips into kinds by path and applies a new mix to the sounds already playing, by walking
 * the scene tree from its roots.
 */
#include "platform/core/audio_mix.hpp"

#include <algorithm>

#include "platform/core/audio_backend.hpp"
#include "platform/core/engine.hpp"

namespace engine {

// The folder is tested first, so voice/music1.ogg is voice, while sfx/music1.ogg is music.
SoundKind sound_kind_of(std::string_view path) {
  if (path.rfind("voice/", 0) == 0) return SoundKind::Voice;
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.rfind("music", 0) == 0) return SoundKind::Music;
  return SoundKind::Effects;
}

const char* to_string(SoundKind k) {
  switch (k) {
    case SoundKind::Music:
      return "music";
    case SoundKind::Voice:
      return "voice";
    default:
      return "effects";
  }
}

namespace {
// Each level is worked out afresh from the unscaled volume, so repeated mix changes do not add up.
void reapply_below(Engine& e, SceneObject& o) {
  for (auto& c : o.components())
    if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && a->clip && a->is_playing())
      e.audio().set_volume(*a, a->volume * e.audio_mix().gain_for(a->clip->path));
  for (auto* child : o.children()) reapply_below(e, *child);
}
}  // namespace

// Clamping comes before the comparison, so 1.5 over a stored 1 changes nothing. The mix is stored
// before the walk, which reads it back from the engine.
void set_audio_mix(Engine& e, const AudioMix& mix) {
  AudioMix m = mix;
  for (float& l : m.level) l = std::clamp(l, 0.0f, 1.0f);
  if (m == e.audio_mix()) return;
  e.audio_mix() = m;
  const std::vector<SceneObject*> roots = e.roots();  // snapshot
  for (auto* r : roots) reapply_below(e, *r);
}

}  // namespace engine
