#include "level/game_play_manager.hpp"

#include <algorithm>
#include <cmath>

#include "ads/ad_manager.hpp"
#include "level/answer_marks.hpp"
#include "level/level_support.hpp"
#include "level/move_camera_verticle.hpp"
#include "level/type_writer_effect.hpp"
#include "state/app_state.hpp"
#include "state/counters.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr float kSceneChangeWait = 0.5f;  // seconds of game time before each scene change
constexpr float kGlowSeconds = 2.0f;      // the right piece glows until the win dialog opens
constexpr float kGlowGrowth = 1.5f;       // the glow's size over the piece's
constexpr float kAnswerBeatHertz = 2.5f;  // a right answer button's beat before the dialog
constexpr float kAnswerBeatGrowth = 0.12f;
// The win dialog stands beside the answer at this size, its near edge this
// far (canvas units) from the screen's edge: clear of the answer's centre
// wherever on the screen that is (panel 660 wide: 594 here, 12 to 606 of 1280).
constexpr float kWinDialogScale = 0.9f;
constexpr float kWinDialogShift = 1280 / 2 - 12 - 660 * kWinDialogScale / 2;

// The view of `cam` in world units.
engine::Rect view_of(const engine::Camera& cam) {
  const float h = cam.orthographicSize * 2, w = h * cam.effective_aspect();
  const engine::Vec3 c = cam.object().position();
  return {c.x - w / 2, c.y - h / 2, w, h};
}
}  // namespace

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
  const double now = engine::time().time;
  if (const bool thinking = tally.thinking(now); thinking || thinking_shown_) {
    // While it lasts, and once more as it ends to put the buttons back.
    show_think_moment(tally, Think.get(), Hint.get(), now);
    show_think_moment(tally, nullptr, VideoHint.get(), now);
    thinking_shown_ = thinking;
  }
  wobble_.step(engine::time().deltaTime);
  beat_answer_button();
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

// --- the right answer shown -------------------------------------------------------

void GamePlayManager::show_answer(engine::SceneObject& piece) {
  answer_ = &piece;
  answer_shown_ = 0;
  auto* box = piece.get<engine::BoxCollider>();
  if (!box) return;  // an answer button: it beats in update()
  const engine::Rect r = box->bounds();
  const engine::Vec3 centre{r.x + r.w / 2, r.y + r.h / 2, 0};
  if (engine::Camera* cam = engine::world().main_camera();
      cam && !view_of(*cam).contains(centre.xy())) {
    // Off the screen (a wide level scrolled away): the camera turns to it,
    // within the range the level lets it pan.
    engine::SceneObject& eye = cam->object();
    float x = centre.x;
    if (auto* pan = eye.get<MoveCameraVerticle>()) x = std::clamp(x, pan->left, pan->right);
    const engine::Vec3 at = eye.position();
    eye.set_position({x, at.y, at.z});
  }
  engine::SceneObject* ring = engine::world().instantiate(glow, centre, 0);
  if (!ring) return;  // the engine logged the missing template
  const float size = std::max(r.w, r.h) * kGlowGrowth;
  ring->set_position(centre);
  ring->set_local_scale({size, size, 1});
  // Just behind the piece, so the glow frames it rather than hiding it.
  auto* shine = ring->get<engine::SpriteRenderer>();
  if (auto* art = piece.get<engine::SpriteRenderer>(); shine && art) {
    shine->sortingLayer = art->sortingLayer;
    shine->sortingOrder = art->sortingOrder - 1;
  }
  engine::world().destroy(*ring, kGlowSeconds);
}

void GamePlayManager::beat_answer_button() {
  engine::SceneObject* button = answer_.get();
  if (!button || button->get<engine::BoxCollider>()) return;
  answer_shown_ += engine::time().deltaTime;
  const float beat =
      kAnswerBeatGrowth * 0.5f * (1 - std::cos(answer_shown_ * kAnswerBeatHertz * 6.2831853f));
  button->set_local_scale({1 + beat, 1 + beat, 1});
}

void GamePlayManager::open_win_dialog() {
  particles->set_active(false);
  engine::SceneObject& dialog = *WinnerDialouge;
  if (engine::SceneObject* answer = answer_.get()) {
    // Beside the answer, on the other half of the screen, so the answer and
    // its glow stay in sight while the dialog explains it.
    const engine::Vec3 at =
        answer->get<engine::BoxCollider>() ? answer->position() : level::world_at_ui(*answer);
    float side = 0;
    if (engine::Camera* cam = engine::world().main_camera())
      side = at.x >= cam->object().position().x ? -1.0f : 1.0f;
    const engine::Vec3 home = dialog.local_position();
    dialog.set_local_position({side * kWinDialogShift, home.y, home.z});
    dialog.set_local_scale({kWinDialogScale, kWinDialogScale, 1});
    answer->set_local_scale({1, 1, 1});
    answer_ = nullptr;
  }
  dialog.set_active(true);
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
  // The ad manager comes with the splash scene; a level scene started on its
  // own (the driver's --scene, the tests) has none, and nothing to ask.
  if (AdManager* ads = AdManager::Instance.get()) ads->ShowInterstitial();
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
      .field("Think", &GamePlayManager::Think)
      .field("glow", &GamePlayManager::glow)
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
