#pragma once
// The music and sound switches, the background music and small sound helpers.
#include "platform/api.hpp"

namespace game {

// Music switch on a scene object with a sprite renderer, a collider and an
// audio source. "music" = 1 means off.
class MusicOn : public engine::Script {
 public:
  engine::SpriteRef Mon, Moff;
  void awake() override;
  void on_press() override;
  static void describe(engine::ClassBuilder<MusicOn>& c);
};

// Sound switch on a UI image, toggled by its button. "sound" = 1 means off.
class SoundOn : public engine::Script {
 public:
  engine::SpriteRef Son, Soff;
  void awake() override;
  void Sound();
  static void describe(engine::ClassBuilder<SoundOn>& c);
};

// The background music: one looping source that survives scene changes,
// started once per run.
class SoundInit : public engine::Script {
 public:
  static inline bool AudioBegin = false;
  engine::ClipRef SoundClip;
  engine::Ref<engine::AudioSource> SoundSource;
  void awake() override;
  static void describe(engine::ClassBuilder<SoundInit>& c);
};

// Lets the next SoundInit start the music afresh when the level scene's
// music object "GamePlayM" exists.
class Audio : public engine::Script {
 public:
  void awake() override;
  static void describe(engine::ClassBuilder<Audio>&) {}
};

class PlayAudio : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> toPlay;
  bool isAwakeOn = true;
  void on_enable() override;
  void playAudio();
  void stopAudio();
  static void describe(engine::ClassBuilder<PlayAudio>& c);
};

}  // namespace game
