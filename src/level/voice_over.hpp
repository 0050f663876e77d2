#pragma once
// Spoken lines for players who cannot read yet. Every text the game speaks
// has a recording made ahead of time by tools/voice/make_voice.py; the
// recording of a text is found from the text alone (ClipFor), so a new text
// needs no scene edit, only the recorder run again.
//
// VoiceOver sits on one object of a scene with an audio source and speaks one
// list of lines at a time: a new list stops the one before. It is silent
// while the sound switch is off (and stops when it is switched off), lowers
// the background music while it speaks and stops with its scene.
// SpeakOnShow, on a question, a hint or a dialog, hands its texts to the
// scene's VoiceOver when its object is shown (once no interstitial or other
// full-screen overlay covers the screen), and again on request (the speaker
// button). After its texts it reads its options (answer and dialog
// buttons), each one lit (grown) while its word is said, so a child who
// cannot read hears which button says what without pressing it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.hpp"

namespace game {

class VoiceOver : public engine::Script {
 public:
  static inline engine::Ref<VoiceOver> Instance;
  float musicWhileSpeaking = 0.35f;  // factor on the music's volume while a line plays
  // The object whose audio source plays this scene's music; none: the
  // background music SoundInit started (AppController.backgroundMusic).
  engine::Ref<engine::SceneObject> music;

  // The text as the recorder keys it: every "/" and line break one space,
  // runs of blanks folded, ends trimmed.
  static std::string Normalise(std::string_view shown);
  // "voice/<16 hex digits>.ogg": FNV-1a 64 of the normalised text's bytes.
  static std::string ClipFor(std::string_view shown);

  float litScale = 1.15f;  // an option grows by this factor while its word is said

  // Stops what is being said and says `lines` in order. `owner` tags the
  // lines so that StopFor can end them when their dialog hides. `lit`, when
  // given, holds per line the object lit while that line plays (or none).
  void Say(const std::vector<std::string>& lines, const void* owner = nullptr,
           const std::vector<engine::Ref<engine::SceneObject>>& lit = {});
  void Stop();
  void StopFor(const void* owner);
  bool IsSpeaking() const { return speaking_; }

  void awake() override;
  void update() override;
  void on_disable() override;
  void on_destroy() override;
  static void describe(engine::ClassBuilder<VoiceOver>& c);

 private:
  struct Line {
    engine::ClipRef clip;
    engine::Ref<engine::SceneObject> lit;
  };
  void play_next();
  void finish();
  void light(engine::SceneObject* o);
  void unlight();
  std::vector<Line> queue_;
  engine::Ref<engine::SceneObject> lit_;
  engine::Vec3 lit_scale_{1, 1, 1};
  size_t next_ = 0;
  const void* owner_ = nullptr;
  bool speaking_ = false;
  engine::Ref<engine::AudioSource> ducked_;
  float music_volume_ = 0;
};

class SpeakOnShow : public engine::Script {
 public:
  std::string say;  // spoken first, though not shown (a welcome, a title)
  // The objects whose texts are spoken, in order; empty: every text shown
  // under this object (its own included), in scene order. A typing text
  // counts with its whole text, typed or not; texts without a letter
  // (counters, prices) are left out.
  std::vector<engine::Ref<engine::SceneObject>> texts;
  // Read after the texts, each lit while its word is said: the first text
  // under the option, or its entry in optionWords when that is not empty
  // (a button that shows an icon, not a word). Hidden options are skipped.
  std::vector<engine::Ref<engine::SceneObject>> options;
  std::vector<std::string> optionWords;
  // False: silent when shown, speaks only on Speak (a word painted on a
  // picture, said when the picture is tapped).
  bool onShow = true;

  void Speak();  // bound to a speaker button; also runs one frame after the object shows

  void on_enable() override { pending_ = onShow; }
  void update() override;
  void on_disable() override;
  static void describe(engine::ClassBuilder<SpeakOnShow>& c);

 private:
  bool pending_ = false;
};

}  // namespace game
