#pragma once
// Runs the level scene around the level being played: the coin and hint
// counters, the hint and video-hint buttons, the hint itself, pause and the
// four scene changes that start here (next level, retry, leave, plain load),
// each after 0.5 s of game time. Registers itself in Instance so that the
// answer scripts find its marks, particles, sounds and dialogs.
//
// Its object carries an AudioSource (the button click) and an Animator with
// the panel state "UI2".
#include <string>

#include "level/answer_tally.hpp"
#include "level/wobble.hpp"
#include "platform/api.hpp"

namespace game {

class GamePlayManager : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> Levels;  // the levels container
  engine::Ref<engine::UiText> coin;
  engine::Ref<engine::UiText> HintTexts;
  engine::Ref<engine::SceneObject> Hint;       // shown while the player owns a hint
  engine::Ref<engine::SceneObject> VideoHint;  // shown while the player owns none
  engine::Ref<engine::UiText> LevelNo;
  engine::Ref<engine::UiText> LevelShadow;
  engine::Ref<engine::SceneObject> WinnerDialouge;
  engine::Ref<engine::SceneObject> LoseDialouge;
  engine::TemplateRef tick;
  engine::TemplateRef cross;
  engine::Ref<engine::SceneObject> particles;  // with their own AudioSource
  engine::ClipRef right;
  engine::ClipRef wrong;
  bool IsUp = false;
  // "Let's think!", shown while the player is given a moment to think; may be none.
  engine::Ref<engine::SceneObject> Think;
  // The glow put behind a right piece of the picture before the win dialog.
  engine::TemplateRef glow;

  // The answers given on the level on show.
  AnswerTally tally;

  static inline engine::Ref<GamePlayManager> Instance;

  void start() override;
  void update() override;

  void playSound(int clipnumber);
  void HintUse();
  void ShowAD(int key);
  void ShowHintAD();
  void PanelUp();
  void ClickPenalDown();
  void PausedClicked(bool check);
  void SceneToload(std::string SceneName);
  void MoveNext();
  void LoadScene(std::string name);
  void RetrySceneToload();
  void CloseVideoDialouge();
  // A wrong piece or answer button answers the tap with a wobble.
  void wobble(engine::SceneObject& piece) { wobble_.start(piece); }
  // The right answer shows before the win dialog: a glow around a piece of
  // the picture (the camera turns to it when it is out of view), a beat of
  // an answer button; and the dialog then stands clear of it.
  void show_answer(engine::SceneObject& piece);
  // Ends the celebration and opens the win dialog, beside the right answer.
  void open_win_dialog();

  static void describe(engine::ClassBuilder<GamePlayManager>& c);

 private:
  void CheckAvailableHints();
  void click_sound();
  void show_counters();
  // How a scene change asks for an interstitial.
  enum class ChangeAd { Always, EverySecondRetry };
  // Every way out of the level: waits kSceneChangeWait, loads `name` (empty:
  // the current scene again) and shows an interstitial as `ad` says.
  engine::Routine change_scene(std::string name, ChangeAd ad);

  void beat_answer_button();
  Wobble wobble_;
  bool thinking_shown_ = false;  // the moment to think was on screen last frame
  engine::Ref<engine::SceneObject> answer_;  // the right answer, once given
  float answer_shown_ = 0;                   // seconds the right answer has shown
  bool IsHintUsed = false;                   // a hint was paid for during this load of the scene
  int counter = 0;                           // retries finished by this manager
};

}  // namespace game
