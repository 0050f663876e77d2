// The grown-up's volumes: each source's level is scaled by its kind's on the
// way to the speaker, and a change reaches what already plays.
#include "platform/core/audio_mix.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::SoundKind;

TEST(AudioMix, AClipsKindComesFromWhereItLives) {
  const std::vector<std::pair<std::string, SoundKind>> cases = {
      {"voice/00e1168c689d4423.ogg", SoundKind::Voice}, {"sounds/music.ogg", SoundKind::Music},
      {"sounds/music_level.ogg", SoundKind::Music},     {"music.ogg", SoundKind::Music},
      {"sounds/click.ogg", SoundKind::Effects},         {"sounds/voice.ogg", SoundKind::Effects},
      {"sounds/drum_music.ogg", SoundKind::Effects},    {"", SoundKind::Effects}};
  for (const auto& [path, kind] : cases) EXPECT_EQ(engine::sound_kind_of(path), kind) << path;
}

TEST(AudioMix, TheVoiceSwitchSilencesOnlyTheVoice) {
  engine::AudioMix m;
  m.level = {0.5f, 0.8f, 0.25f};
  EXPECT_FLOAT_EQ(m.gain(SoundKind::Voice), 0.8f);
  m.voice_on = false;
  EXPECT_FLOAT_EQ(m.gain(SoundKind::Voice), 0.0f);
  EXPECT_FLOAT_EQ(m.gain(SoundKind::Music), 0.5f);
  EXPECT_FLOAT_EQ(m.gain(SoundKind::Effects), 0.25f);
}

}  // namespace
