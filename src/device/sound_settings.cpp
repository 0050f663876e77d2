/*
 * Turns the stored music and sound choices into sprites, playback and the AppController flags, and
 * runs the background music. The stored numbers run opposite to the flags: 1 is off, 0 is on. Each
 * switch copies storage to its flag in awake; a press then flips the flag and writes storage back.
 * SoundInit and PlayAudio read the flags, not storage, so what they do depends on a switch having
 * set them first.
 */
#include "device/sound_settings.hpp"

#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

void MusicOn::awake() {
  const int music = keys::music.get();
  // A stored value other than 0 or 1 matches neither branch and leaves sprite, source and flag as
  // they were.
  if (music == 1) {
    component<engine::SpriteRenderer>().sprite = Moff;
    component<engine::AudioSource>().stop();
    AppController::isMusic = false;
  } else if (music == 0) {
    component<engine::SpriteRenderer>().sprite = Mon;
    component<engine::AudioSource>().play();
    AppController::isMusic = true;
  }
}

void MusicOn::on_press() {
  // Presses are ignored while a dialog holds isDialogue; SoundOn::Sound has no such test.
  if (AppController::isDialogue) return;
  if (AppController::isMusic) {
    component<engine::SpriteRenderer>().sprite = Moff;
    component<engine::AudioSource>().stop();
    AppController::isMusic = false;
    keys::music.set(1);
  } else {
    component<engine::SpriteRenderer>().sprite = Mon;
    component<engine::AudioSource>().play();
    AppController::isMusic = true;
    keys::music.set(0);
  }
}

void MusicOn::describe(engine::ClassBuilder<MusicOn>& c) {
  c.field("Mon", &MusicOn::Mon).field("Moff", &MusicOn::Moff);
}

void SoundOn::awake() {
  const int sound = keys::sound.get();
  if (sound == 1) {
    component<engine::UiImage>().sprite = Soff;
    AppController::isSound = false;
  } else if (sound == 0) {
    component<engine::UiImage>().sprite = Son;
    AppController::isSound = true;
  }
}

void SoundOn::Sound() {
  // The flag decides the direction, not storage: with isSound true, a press clears it and stores
  // 1.
  if (AppController::isSound) {
    component<engine::UiImage>().sprite = Soff;
    AppController::isSound = false;
    keys::sound.set(1);
  } else {
    component<engine::UiImage>().sprite = Son;
    AppController::isSound = true;
    keys::sound.set(0);
  }
}

void SoundOn::describe(engine::ClassBuilder<SoundOn>& c) {
  c.field("Son", &SoundOn::Son).field("Soff", &SoundOn::Soff).method("Sound", &SoundOn::Sound);
}

void SoundInit::awake() {
  // AudioBegin is class-wide, so a SoundInit in a later scene stops here instead of playing a
  // second source over the one kept from before.
  if (!AppController::isMusic || AudioBegin) return;
  engine::world().keep_across_scenes(object());
  auto& source = object().add<engine::AudioSource>();
  SoundSource = &source;
  source.loop = true;
  source.clip = SoundClip;
  source.volume = 0.2f;
  source.play();
  AudioBegin = true;
  AppController::backgroundMusic = &source;
}

void SoundInit::describe(engine::ClassBuilder<SoundInit>& c) {
  c.field("SoundClip", &SoundInit::SoundClip)
      .field("SoundSource", &SoundInit::SoundSource)
      .static_field("AudioBegin", &SoundInit::AudioBegin);
}

void Audio::awake() {
  if (engine::SceneObject* music = engine::world().find("GamePlayM")) {
    // Without this reset a later SoundInit would take the music as already running and stay
    // silent.
    SoundInit::AudioBegin = false;
    engine::world().destroy(*music);
  }
}

void PlayAudio::on_enable() {
  auto* own = get<engine::AudioSource>();
  // The is_playing test keeps a source that is already sounding from being started again.
  if (isAwakeOn && AppController::isSound && own && !own->is_playing()) own->play();
}

void PlayAudio::playAudio() {
  if (AppController::isSound) toPlay->require<engine::AudioSource>().play();
}

void PlayAudio::stopAudio() {
  if (AppController::isSound) toPlay->require<engine::AudioSource>().stop();
}

void PlayAudio::describe(engine::ClassBuilder<PlayAudio>& c) {
  c.field("toPlay", &PlayAudio::toPlay)
      .field("isAwakeOn", &PlayAudio::isAwakeOn)
      .method("playAudio", &PlayAudio::playAudio)
      .method("stopAudio", &PlayAudio::stopAudio);
}

}  // namespace game
