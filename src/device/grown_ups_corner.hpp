#pragma once
// The grown-ups' corner, behind the grown-ups' gate from a small icon on the
// menu: the volumes of music, voice and effects, the voice on or off, a reset
// of the child's progress (after a confirmation) and two short pages, what
// the game stores and what its ads are.
#include "platform/api.hpp"

namespace game {

// The menu's icon: asks the gate, and opens the corner once it is passed.
class GrownUpsIcon : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> corner;
  void Open();
  static void describe(engine::ClassBuilder<GrownUpsIcon>& c);
};

// The corner's panel: its buttons' operations.
class GrownUpsCorner : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> Main;     // the sliders and buttons
  engine::Ref<engine::SceneObject> Confirm;  // "Reset progress?" with yes and no
  engine::Ref<engine::SceneObject> Page;     // one of the two pages
  engine::Ref<engine::UiText> PageText;
  engine::Ref<engine::UiText> VoiceLabel;
  engine::Ref<engine::UiText> ResetLabel;
  std::string StoragePage, AdsPage;  // the pages' words

  void on_enable() override;
  void ToggleVoice();
  void AskReset();
  void ConfirmReset();
  void CancelReset();
  void ShowPage(int which);  // 0: what the game stores, 1: its ads
  void ClosePage();
  void Close();
  // Shows the folder of the game's photos to the grown-up.
  void ShowPhotos();
  static void describe(engine::ClassBuilder<GrownUpsCorner>& c);

 private:
  void show_voice();
  // One of Main, Confirm and Page at a time, so that no press reaches a
  // slider under a page.
  void show_only(engine::SceneObject* which);
};

// A volume slider on a UI rectangle: a finger (or the mouse) down on it and
// moved sets the level from where it is across the rectangle, 0 at the left
// edge, 100 % at the right; the level is heard at once and saved when the
// finger lifts. `Fill` shows it (fill amount), `Value` says it ("70 %").
class VolumeSlider : public engine::Script {
 public:
  std::string kind = "music";  // music, voice or effects
  engine::Ref<engine::UiImage> Fill;
  engine::Ref<engine::UiText> Value;

  void on_enable() override;
  void update() override;
  void on_disable() override;
  // Sets and saves the level (the driver's and a binding's way).
  void SetPercent(int percent);
  int Percent();
  static void describe(engine::ClassBuilder<VolumeSlider>& c);

 private:
  engine::SoundKind sound_kind() const;
  void show(float level);
  void apply(float level, bool save);
  int finger_ = -1;  // the finger moving the slider; -1 none
  int shown_ = -1;   // the percent on the label
};

}  // namespace game
