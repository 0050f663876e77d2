/*
 * Runs the grown-ups' panel: the icon that opens it through the gate, the panel's buttons and its
 * volume sliders. The buttons switch between the panel's three parts or call the reset, audio and
 * folder services. The voice switch and the sliders share the world's audio mix: each copies it,
 * changes one value and hands the whole mix back, so the other settings are kept. A slider follows
 * one finger from touch-down to lift, and the level is saved only at the end of the drag.
 */
#include "device/grown_ups_corner.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "state/progress_reset.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/sandbox.hpp"

namespace game {

// --- the icon ---------------------------------------------------------------------------

void GrownUpsIcon::Open() {
  // The callback captures this local copy instead of the icon, so it does not depend on the icon
  // still existing when the gate answers.
  engine::Ref<engine::SceneObject> target = corner;
  if (!target) {
    engine::log().write("GrownUpsIcon on " + object().path() + ": no corner to open");
    return;
  }
  engine::world().services().gate().ask("grown-ups' corner", [target] {
    if (target) target->set_active(true);  // the menu may have gone meanwhile
  });
}

void GrownUpsIcon::describe(engine::ClassBuilder<GrownUpsIcon>& c) {
  c.field("corner", &GrownUpsIcon::corner).method("Open", &GrownUpsIcon::Open);
}

// --- the corner -------------------------------------------------------------------------

void GrownUpsCorner::show_only(engine::SceneObject* which) {
  // A null `which` matches no part, so all the parts that are set get hidden.
  for (engine::SceneObject* part : {Main.get(), Confirm.get(), Page.get()})
    if (part) part->set_active(part == which);
}

// Each opening starts again from Main with the plain reset label, even if the panel was closed on
// a page or just after a reset.
void GrownUpsCorner::on_enable() {
  show_only(Main.get());
  if (ResetLabel) ResetLabel->set_text("Reset progress");
  show_voice();
}

void GrownUpsCorner::show_voice() {
  if (VoiceLabel)
    VoiceLabel->set_text(engine::world().audio_mix().voice_on ? "Voice: on" : "Voice: off");
}

void GrownUpsCorner::ToggleVoice() {
  engine::AudioMix mix = engine::world().audio_mix();
  mix.voice_on = !mix.voice_on;
  engine::world().services().set_audio_mix(mix);
  show_voice();
}

void GrownUpsCorner::AskReset() { show_only(Confirm.get()); }

void GrownUpsCorner::ConfirmReset() {
  const int cleared = reset_progress();
  show_only(Main.get());
  // The result stays on the button until the panel is next enabled, when on_enable puts the usual
  // label back.
  if (ResetLabel) ResetLabel->set_text(cleared > 0 ? "Progress reset" : "Nothing to reset");
}

void GrownUpsCorner::CancelReset() { show_only(Main.get()); }

void GrownUpsCorner::ShowPage(int which) {
  // Leaving before show_only keeps Main on screen when there is no page or no text to fill it.
  if (!Page || !PageText) return;
  // Every value other than 0 selects the ads page.
  PageText->set_text(which == 0 ? StoragePage : AdsPage);
  show_only(Page.get());
}

void GrownUpsCorner::ClosePage() { show_only(Main.get()); }

void GrownUpsCorner::Close() { object().set_active(false); }

void GrownUpsCorner::ShowPhotos() {
  // The camera roll the camera writes to (ClickCamera): in the file manager
  // on the desktop; where there is none, a note says where the photos are.
  auto& services = engine::world().services();
  const auto roll = services.sandbox().camera_roll() / "vexa";
  std::error_code ec;
  // The overload with `ec` reports a failure to create the folder without throwing; the outcome of
  // opening it then decides whether the note is shown.
  std::filesystem::create_directories(roll, ec);  // before the first photo: an empty album
  if (!services.open_device_folder(roll))
    services.show_note("The photos are kept in the game's own photo album");
}

void GrownUpsCorner::describe(engine::ClassBuilder<GrownUpsCorner>& c) {
  c.field("Main", &GrownUpsCorner::Main)
      .field("Confirm", &GrownUpsCorner::Confirm)
      .field("Page", &GrownUpsCorner::Page)
      .field("PageText", &GrownUpsCorner::PageText)
      .field("VoiceLabel", &GrownUpsCorner::VoiceLabel)
      .field("ResetLabel", &GrownUpsCorner::ResetLabel)
      .field("StoragePage", &GrownUpsCorner::StoragePage)
      .field("AdsPage", &GrownUpsCorner::AdsPage)
      .method("ToggleVoice", &GrownUpsCorner::ToggleVoice)
      .method("AskReset", &GrownUpsCorner::AskReset)
      .method("ConfirmReset", &GrownUpsCorner::ConfirmReset)
      .method("CancelReset", &GrownUpsCorner::CancelReset)
      .method("ShowPage", &GrownUpsCorner::ShowPage)
      .method("ClosePage", &GrownUpsCorner::ClosePage)
      .method("Close", &GrownUpsCorner::Close)
      .method("ShowPhotos", &GrownUpsCorner::ShowPhotos);
}

// --- a volume slider -------------------------------------------------------------------

namespace {

// The search starts at the object itself and climbs through its parents, so the nearest canvas
// wins. It gives null when none is found.
engine::Canvas* canvas_above(engine::SceneObject& o) {
  for (engine::SceneObject* p = &o; p; p = p->parent())
    if (auto* c = p->get<engine::Canvas>()) return c;
  return nullptr;
}

}  // namespace

engine::SoundKind VolumeSlider::sound_kind() const {
  if (kind == "voice") return engine::SoundKind::Voice;
  if (kind == "effects") return engine::SoundKind::Effects;
  // Any other text counts as music, which is also the default of `kind`.
  return engine::SoundKind::Music;
}

void VolumeSlider::on_enable() {
  // A new showing starts with no finger held and takes the level from the mix, which may have
  // changed while the slider was hidden.
  finger_ = -1;
  show(engine::world().audio_mix().level[static_cast<size_t>(sound_kind())]);
}

void VolumeSlider::on_disable() {
  // A slider disabled in mid-drag gets no more updates and would miss the lift that saves. The mix
  // already holds the last level, so applying it again serves to save it.
  if (finger_ >= 0)
    apply(engine::world().audio_mix().level[static_cast<size_t>(sound_kind())], true);
  finger_ = -1;
}

void VolumeSlider::show(float level) {
  const int percent = static_cast<int>(std::lround(level * 100));
  // The fill is set before the early return so that it moves smoothly within one percent: 0.701
  // and 0.704 both read "70 %" but fill differently.
  if (Fill) Fill->fillAmount = level;
  // `shown_` starts at -1, which no level from 0 to 1 rounds to, so the first call writes the
  // label.
  if (percent == shown_) return;
  shown_ = percent;
  if (Value) Value->set_text(std::to_string(percent) + " %");
}

void VolumeSlider::apply(float level, bool save) {
  engine::AudioMix mix = engine::world().audio_mix();
  // A held finger may slide past either end of the rectangle, which gives a level below 0 or above
  // 1.
  mix.level[static_cast<size_t>(sound_kind())] = std::clamp(level, 0.0f, 1.0f);
  if (save)
    engine::world().services().set_audio_mix(mix);
  else
    engine::world().set_audio_mix(mix);  // heard at once, saved at the lift
  show(mix.level[static_cast<size_t>(sound_kind())]);
}

void VolumeSlider::update() {
  engine::Canvas* canvas = canvas_above(object());
  if (!canvas) return;
  const engine::Rect r = canvas->screen_rect_of(object());
  const engine::Input& in = engine::world().input();
  for (int i = 0; i < in.touch_count(); ++i) {
    const engine::Touch& t = in.touch_at(i);
    // Only a touch that begins inside the rectangle takes the slider, and only while no other
    // finger holds it. The same pass goes on to set the level, so a tap is enough to change it.
    if (finger_ < 0 && t.phase == engine::TouchPhase::Began && r.contains(t.position))
      finger_ = t.fingerId;
    if (t.fingerId != finger_ || r.w <= 0) continue;
    // With the left edge at 100 and a width of 200, a finger at 240 gives 140 / 200 = 0.7. The
    // width check above keeps this from dividing by zero.
    const float level = (t.position.x - r.x) / r.w;
    const bool lifted =
        t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Cancelled;
    apply(level, lifted);
    if (lifted) finger_ = -1;
  }
}

void VolumeSlider::SetPercent(int percent) {
  // There is no finger lift on this path, so the level is saved at once; 150 is clamped to 100 and
  // gives 1.0.
  apply(static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f, true);
}

int VolumeSlider::Percent() {
  return static_cast<int>(
      std::lround(engine::world().audio_mix().level[static_cast<size_t>(sound_kind())] * 100));
}

void VolumeSlider::describe(engine::ClassBuilder<VolumeSlider>& c) {
  c.field("kind", &VolumeSlider::kind)
      .field("Fill", &VolumeSlider::Fill)
      .field("Value", &VolumeSlider::Value)
      .method("SetPercent", &VolumeSlider::SetPercent)
      .method("Percent", &VolumeSlider::Percent);
}

}  // namespace game
