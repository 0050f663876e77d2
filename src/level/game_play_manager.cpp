/*
 * Runs the level screen: the hint and coin displays, the hint itself, sounds, pausing, reward ads
 * and the changes to another scene or level. The stored counters are the source of truth, and
 * update copies them to the screen every frame, so other code only has to change the stored value.
 * AppController::levelNum picks the level's objects and caption and outlives the manager. The
 * scene changes all go through change_scene, which waits in game time, loads, and then may ask for
 * an interstitial.
 */
#include "level/game_play_manager.hpp"

#include "ads/ad_manager.hpp"
#include "level/level_support.hpp"
#include "level/type_writer_effect.hpp"
#include "state/app_state.hpp"
#include "state/counters.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr float kSceneChangeWait = 0.5f;  // seconds of game time before each scene change
}

void GamePlayManager::start() {
  if (keys::music.get() == 1) {
    // The frame step sets it again from the sound switch.
    if (auto* audio = get<engine::AudioSource>()) audio->set_enabled(false);
  }
  IsHintUsed = false;
  // The manager started last takes over Instance, which CloseVideoDialouge uses to find the
  // dialog.
  Instance = this;
  HintTexts->set_text(std::to_string(keys::hints.get()));
  CheckAvailableHints();
  // levelNum counts from 0, so 0 is shown as "Level 1".
  const std::string caption = "Level " + std::to_string(AppController::levelNum + 1);
  LevelNo->set_text(caption);
  LevelShadow->set_text(caption);
}

void GamePlayManager::update() {
  // Balances fit a string's inline buffer and set_text ignores an unchanged
  // text, so a steady frame allocates nothing here.
  show_counters();
  CheckAvailableHints();
  if (auto* audio = get<engine::AudioSource>()) audio->set_enabled(AppController::isSound);
}

void GamePlayManager::show_counters() {
  coin->set_text(std::to_string(keys::coins.get()));
  HintTexts->set_text(std::to_string(keys::hints.get()));
}

void GamePlayManager::CheckAvailableHints() {
  const bool owns_hint = keys::hints.get() > 0;
  // Exactly one of the two objects is active: Hint with at least one hint left, VideoHint at zero
  // or below.
  Hint->set_active(owns_hint);
  VideoHint->set_active(!owns_hint);
}

void GamePlayManager::click_sound() {
  if (!level::sounds_on()) return;
  if (auto* audio = get<engine::AudioSource>()) audio->play();
}

void GamePlayManager::playSound(int clipnumber) {
  if (!level::sounds_on()) return;
  // Any number other than 1 plays the wrong-answer clip.
  level::need<engine::AudioSource>(object(), "AudioSource")
      .play_one_shot(clipnumber == 1 ? right : wrong);
}

void GamePlayManager::HintUse() {
  click_sound();
  // The scene layout is fixed by index: child levelNum of Levels is the level, and its child 1 the
  // hint. Without an Animator, the hint's child 0 is the panel, whose child 2 must carry the
  // TypeWriterEffect.
  engine::SceneObject& hint = Levels->child(AppController::levelNum).child(1);
  if (auto* animated = hint.get<engine::Animator>()) {
    // An animated hint is always free and leaves the counters alone.
    animated->set_enabled(true);
    return;
  }
  engine::SceneObject& panel = hint.child(0);
  panel.set_active(true);
  level::need<TypeWriterEffect>(panel.child(2), "TypeWriterEffect").ShowText();
  // Only the first use is charged: with 3 hints stored, the first call leaves 2 and a second call
  // shows the text again and still leaves 2.
  if (!IsHintUsed) {
    IsHintUsed = true;
    keys::hints.add(-1);
  }
  HintTexts->set_text(std::to_string(keys::hints.get()));
  CheckAvailableHints();
}

void GamePlayManager::ShowAD(int key) {
  // With no ad loaded nothing happens, and RewardKey keeps its earlier value.
  if (!AdManager::Instance->IsRewardLoaded()) return;
  // Set before the ad is shown, so the key is in place while the ad runs.
  GameManager::RewardKey = key;
  AdManager::Instance->ShowRewardAD();
}

void GamePlayManager::ShowHintAD() {
  // update works out both objects again from the stored count, so this lasts only if that count is
  // above zero by then.
  Hint->set_active(true);
  VideoHint->set_active(false);
}

void GamePlayManager::PanelUp() { IsUp = true; }

void GamePlayManager::ClickPenalDown() {
  click_sound();
  // Until PanelUp has set IsUp, a press makes only the click sound.
  if (IsUp) level::need<engine::Animator>(object(), "Animator").play("UI2");
}

void GamePlayManager::PausedClicked(bool check) {
  click_sound();
  // Scale 0 also halts waits in game time, including the one in change_scene.
  engine::world().set_time_scale(check ? 0.0f : 1.0f);
}

void GamePlayManager::CloseVideoDialouge() {
  engine::SceneObject& dialog = *Instance->LoseDialouge;
  dialog.set_active(true);
  engine::SceneObject& choices = dialog.child(1);
  choices.child(0).set_active(true);
  choices.child(1).set_active(false);
}

// --- scene changes -------------------------------------------------------------

void GamePlayManager::SceneToload(std::string SceneName) {
  GameManager::ResetSetting();
  // After a pause the scale may still be 0, and change_scene's wait would then not end.
  engine::world().set_time_scale(1);
  start_routine(change_scene(std::move(SceneName), ChangeAd::Always), "change_scene");
}

void GamePlayManager::MoveNext() {
  GameManager::ResetSetting();
  const int n = Levels->child_count();
  // With 10 levels, 8 moves on to 9, and 9 wraps round to 0.
  AppController::levelNum = AppController::levelNum < n - 1 ? AppController::levelNum + 1 : 0;
  const std::string name = keys::level_name(AppController::levelNum);
  const IntPref unlocked = keys::level(name);
  // An unlocked level is left alone, so replaying it causes no new write.
  if (unlocked.get() != 1) unlocked.set(1);
  // The empty name reloads the current scene; levelNum has already moved on, so the new manager's
  // start shows the next level.
  start_routine(change_scene("", ChangeAd::Always), "change_scene");
}

void GamePlayManager::LoadScene(std::string name) {
  // Neither the settings nor the time scale are reset here, unlike in SceneToload, so game time
  // must be running when this is called.
  start_routine(change_scene(std::move(name), ChangeAd::Always), "change_scene");
}

void GamePlayManager::RetrySceneToload() {
  GameManager::ResetSetting();
  engine::world().set_time_scale(1);
  start_routine(change_scene("", ChangeAd::EverySecondRetry), "change_scene");
}

engine::Routine GamePlayManager::change_scene(std::string name, ChangeAd ad) {
  co_await engine::wait_seconds(kSceneChangeWait);
  engine::world().load_scene(name.empty() ? engine::world().scene_name() : name);
  if (ad == ChangeAd::EverySecondRetry) {
    // Every load makes a fresh manager, so the count is 1 here and a retry
    // asks for no interstitial.
    if (++counter % 2 != 0) co_return;
  }
  // Comes after the load call, so the scene change does not depend on an ad being available.
  AdManager::Instance->ShowInterstitial();
}

void GamePlayManager::describe(engine::ClassBuilder<GamePlayManager>& c) {
  c.field("Levels", &GamePlayManager::Levels)
      .field("coin", &GamePlayManager::coin)
      .field("HintTexts", &GamePlayManager::HintTexts)
      .field("Hint", &GamePlayManager::Hint)
      .field("VideoHint", &GamePlayManager::VideoHint)
      .field("LevelNo", &GamePlayManager::LevelNo)
      .field("LevelShadow", &GamePlayManager::LevelShadow)
      .field("WinnerDialouge", &GamePlayManager::WinnerDialouge)
      .field("LoseDialouge", &GamePlayManager::LoseDialouge)
      .field("tick", &GamePlayManager::tick)
      .field("cross", &GamePlayManager::cross)
      .field("particles", &GamePlayManager::particles)
      .field("right", &GamePlayManager::right)
      .field("wrong", &GamePlayManager::wrong)
      .field("IsUp", &GamePlayManager::IsUp)
      .static_field("Instance", &GamePlayManager::Instance)
      .method("playSound", &GamePlayManager::playSound)
      .method("HintUse", &GamePlayManager::HintUse)
      .method("ShowAD", &GamePlayManager::ShowAD)
      .method("ShowHintAD", &GamePlayManager::ShowHintAD)
      .method("PanelUp", &GamePlayManager::PanelUp)
      .method("ClickPenalDown", &GamePlayManager::ClickPenalDown)
      .method("PausedClicked", &GamePlayManager::PausedClicked)
      .method("SceneToload", &GamePlayManager::SceneToload)
      .method("MoveNext", &GamePlayManager::MoveNext)
      .method("LoadScene", &GamePlayManager::LoadScene)
      .method("RetrySceneToload", &GamePlayManager::RetrySceneToload)
      .method("CloseVideoDialouge", &GamePlayManager::CloseVideoDialouge);
}

}  // namespace game
