/*
 * Speaks the text on screen from recorded clips, one after another. SpeakOnShow collects the
 * visible texts and option words and hands them to the VoiceOver in Instance. Say() turns each
 * line into a clip name, queues the clips it finds, lowers the music and starts the first;
 * update() moves on whenever the source falls silent. Speech ends through finish(), which gives
 * back the lit object's scale and the music volume. Clip names come from Normalise() and a hash,
 * so changing either one breaks the match with existing recordings.
 */
#include "level/voice_over.hpp"

#include <cstdint>
#include <cstdio>

#include "level/type_writer_effect.hpp"
#include "state/app_state.hpp"

namespace game {

namespace {

// The slash counts as a blank because the typewriter shows it as a line break.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/'; }

// A letter of any script: ASCII letters, and every byte of a multi-byte
// character (the recorder counts those as letters too).
bool has_letter(std::string_view s) {
  // Setting bit 0x20 folds capitals onto small letters, so 'A' (0x41) is tested as 'a' (0x61). A
  // text such as "12 + 3" has no letter.
  for (unsigned char c : s)
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
      return true;
    else if (c >= 0x80)
      return true;
  return false;
}

std::string shown_text(const engine::SceneObject& o) {
  // The typewriter is asked first: while it types, the UiText holds only part of the sentence.
  if (auto* typing = o.get<TypeWriterEffect>()) return typing->StringText;
  if (auto* text = o.get<engine::UiText>()) return text->text;
  return {};
}

// Parents come before their children, and an inactive object hides everything under it.
void gather(const engine::SceneObject& o, std::vector<std::string>& out) {
  if (!o.active_in_hierarchy()) return;
  if (std::string t = shown_text(o); has_letter(t)) out.push_back(std::move(t));
  for (const engine::SceneObject* child : o.children()) gather(*child, out);
}

// The word an option shows: its own text or the first one under it.
std::string option_word(const engine::SceneObject& o) {
  std::vector<std::string> found;
  gather(o, found);
  return found.empty() ? std::string{} : found.front();
}

}  // namespace

std::string VoiceOver::Normalise(std::string_view shown) {
  std::string out;
  out.reserve(shown.size());
  bool gap = false;
  for (char c : shown) {
    if (is_blank(c)) {
      // A gap is only noted here and written before the next visible character, so blanks at
      // either end vanish and a run of them becomes one space: " Find /the  cat " gives "Find the
      // cat".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  return out;
}

std::string VoiceOver::ClipFor(std::string_view shown) {
  // A 64-bit FNV-1a hash. The product wraps around by the rules of unsigned arithmetic, and
  // unsigned bytes keep characters beyond ASCII from being sign-extended.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : Normalise(shown)) h = (h ^ c) * 0x100000001B3ull;
  // The name takes 6 + 16 + 4 = 26 characters and a closing zero, which fits in 40.
  char name[40];
  std::snprintf(name, sizeof name, "voice/%016llx.ogg", static_cast<unsigned long long>(h));
  return name;
}

void VoiceOver::awake() {
  Instance = this;
  queue_.reserve(8);
}

void VoiceOver::Say(const std::vector<std::string>& lines, const void* owner,
                    const std::vector<engine::Ref<engine::SceneObject>>& lit) {
  // Stopping first puts the music back to its full volume; otherwise the lowered volume would be
  // saved below as the one to return to. It also runs when sound is off.
  Stop();
  if (!AppController::isSound) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string clip = ClipFor(line);
    if (engine::ClipRef c = engine::world().find_clip(clip)) {
      engine::log().write("voice: \"" + Normalise(line) + "\" (" + clip + ")");
      // Clip and object are queued as a pair, so a line without a recording does not shift the
      // highlights of later lines. A line beyond the end of lit gets none.
      queue_.push_back({std::move(c), i < lit.size() ? lit[i] : nullptr});
    } else {
      engine::log().write("voice: no recording of \"" + Normalise(line) + "\" (" + clip +
                          "): run tools/voice/make_voice.py");
    }
  }
  if (queue_.empty()) return;
  owner_ = owner;
  speaking_ = true;
  engine::AudioSource* playing = AppController::backgroundMusic.get();
  // An object set in music takes precedence over the background music; if it has no AudioSource,
  // nothing is lowered.
  if (auto* own = music.get()) playing = own->get<engine::AudioSource>();
  if (playing && !ducked_) {
    music_volume_ = playing->volume;
    playing->set_volume(music_volume_ * musicWhileSpeaking);
    ducked_ = playing;
  }
  play_next();
}

// Needs next_ to be below the queue's size. The old highlight goes before the new one is set, or
// an object lit twice in a row would have its enlarged scale saved as the normal one.
void VoiceOver::play_next() {
  auto& source = component<engine::AudioSource>();
  const Line& line = queue_[next_++];
  unlight();
  light(line.lit.get());
  source.clip = line.clip;
  source.play();
}

void VoiceOver::light(engine::SceneObject* o) {
  if (!o) return;
  lit_ = o;
  lit_scale_ = o->local_scale();
  o->set_local_scale({lit_scale_.x * litScale, lit_scale_.y * litScale, lit_scale_.z});
}

void VoiceOver::unlight() {
  if (auto* o = lit_.get()) o->set_local_scale(lit_scale_);
  lit_ = nullptr;
}

void VoiceOver::update() {
  if (!speaking_) return;
  if (!AppController::isSound) {
    Stop();
    return;
  }
  if (auto* source = get<engine::AudioSource>(); source && source->is_playing()) return;
  if (next_ < queue_.size())
    play_next();
  else
    finish();
}

void VoiceOver::finish() {
  unlight();
  speaking_ = false;
  queue_.clear();
  next_ = 0;
  owner_ = nullptr;
  // This local music is the source that was lowered, not the field of the same name.
  if (auto* music = ducked_.get()) music->set_volume(music_volume_);
  ducked_ = nullptr;
}

// With no speech under way the source is left alone, and finish() finds nothing lit or lowered to
// restore.
void VoiceOver::Stop() {
  if (auto* source = get<engine::AudioSource>(); source && speaking_) source->stop();
  finish();
}

// Only the owner of the current speech can end it this way; a null owner matches nothing.
void VoiceOver::StopFor(const void* owner) {
  if (speaking_ && owner && owner == owner_) Stop();
}

void VoiceOver::on_disable() { Stop(); }

void VoiceOver::on_destroy() {
  // A later VoiceOver may have taken over Instance in its awake(), and that one must stay
  // registered.
  if (Instance.get() == this) Instance = nullptr;
}

void VoiceOver::describe(engine::ClassBuilder<VoiceOver>& c) {
  c.field("musicWhileSpeaking", &VoiceOver::musicWhileSpeaking)
      .field("litScale", &VoiceOver::litScale)
      .field("music", &VoiceOver::music)
      .property("IsSpeaking", &VoiceOver::IsSpeaking, nullptr)
      .method("Stop", &VoiceOver::Stop)
      .static_field("Instance", &VoiceOver::Instance);
}

void SpeakOnShow::Speak() {
  // Cleared at once, so a direct call also cancels the start that update() would make.
  pending_ = false;
  std::vector<std::string> lines;
  if (!say.empty()) lines.push_back(say);
  if (texts.empty()) {
    gather(object(), lines);
  } else {
    for (const auto& ref : texts)
      if (auto* o = ref.get(); o && o->active_in_hierarchy())
        if (std::string t = shown_text(*o); has_letter(t)) lines.push_back(std::move(t));
  }
  // The lines so far get empty entries, and from here both lists grow together: after two texts,
  // the first option's word and object both land at index 2.
  std::vector<engine::Ref<engine::SceneObject>> lit(lines.size());
  for (size_t i = 0; i < options.size(); ++i) {
    engine::SceneObject* o = options[i].get();
    if (!o || !o->active_in_hierarchy()) continue;
    // A non-empty entry in optionWords replaces the word the option shows; the list may be shorter
    // than options.
    std::string word =
        i < optionWords.size() && !optionWords[i].empty() ? optionWords[i] : option_word(*o);
    if (!has_letter(word)) continue;  // a number reads itself
    lines.push_back(std::move(word));
    lit.push_back(o);
  }
  VoiceOver* voice = VoiceOver::Instance.get();
  if (!voice) {
    engine::log().write("voice: no VoiceOver in this scene; " + object().path() + " stays silent");
    return;
  }
  voice->Say(lines, this, lit);
}

void SpeakOnShow::update() {
  // Not while an interstitial or another full-screen overlay hides the text:
  // the line starts when it closes.
  if (pending_ && !AppController::ScreenCovered()) Speak();
}

void SpeakOnShow::on_disable() {
  pending_ = false;
  if (VoiceOver* voice = VoiceOver::Instance.get()) voice->StopFor(this);
}

void SpeakOnShow::describe(engine::ClassBuilder<SpeakOnShow>& c) {
  c.field("say", &SpeakOnShow::say)
      .field("texts", &SpeakOnShow::texts)
      .field("options", &SpeakOnShow::options)
      .field("optionWords", &SpeakOnShow::optionWords)
      .field("onShow", &SpeakOnShow::onShow)
      .method("Speak", &SpeakOnShow::Speak);
}

}  // namespace game
