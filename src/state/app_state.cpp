/*
 * Publishes the process-wide state to the engine by name and sets up the level buttons of the
 * selection screen. The describe functions hand over the addresses of the static fields, so the
 * engine and the scripts work on the same variables. A level button works from the preference
 * store instead: its object's name is the unlock key and, behind the "Stars" prefix, the key of
 * its best result.
 */
#include "state/app_state.hpp"

#include <algorithm>

#include "state/pref_keys.hpp"
#include "platform/services/ads.hpp"

namespace game {

using engine::ClassBuilder;

void AppController::describe(ClassBuilder<AppController>& c) {
  c.static_field("isDialogue", &isDialogue)
      .static_field("_isDialogue", &_isDialogue)
      .static_field("levelNum", &levelNum)
      .static_field("UnlockObject", &UnlockObject)
      .static_field("videodialouge", &videodialouge)
      .static_field("RewardInterstitial", &RewardInterstitial)
      .static_field("isMusic", &isMusic)
      .static_field("isSound", &isSound)
      .static_field("backgroundMusic", &backgroundMusic)
      .static_field("starCounter", &starCounter)
      .static_field("customInterstitialShown", &customInterstitialShown);
}

bool AppController::ScreenCovered() {
  return customInterstitialShown ||
         engine::world().services().ads().overlay().full != engine::AdOverlay::Full::None;
}

void AppControllerAds::describe(ClassBuilder<AppControllerAds>& c) {
  c.static_field("PutOffLogs", &PutOffLogs)
      .static_field("isAdMobBannerShowing", &isAdMobBannerShowing)
      .static_field("isAdmobIntLoading", &isAdmobIntLoading);
}

// TotalSeconds, WrongClickTimer and RewardKey keep their values across a reset.
void GameManager::ResetSetting() {
  SecondsToEnd = 0;
  IsGameOver = false;
  IsWinGame = false;
}

void GameManager::describe(ClassBuilder<GameManager>& c) {
  c.static_field("SecondsToEnd", &SecondsToEnd)
      .static_field("TotalSeconds", &TotalSeconds)
      .static_field("WrongClickTimer", &WrongClickTimer)
      .static_field("IsGameOver", &IsGameOver)
      .static_field("IsWinGame", &IsWinGame)
      .static_field("RewardKey", &RewardKey)
      .static_method("ResetSetting", &GameManager::ResetSetting);
}

void PrefController::start() {
  const IntPref unlocked = keys::level(object().name);
  // The scene's flag wins over the store and is written back to it, so the level stays open even
  // if IsUnlocked is false on a later start. Otherwise a stored value above 0 hides the lock; with
  // 0 or no entry the overlay is left as it was.
  if (IsUnlocked) {
    unlocked.set(1);
    object().child(0).set_active(false);
  } else if (unlocked.get() > 0) {
    object().child(0).set_active(false);
  }
  engine::SceneObject* row = object().find_child("Stars");
  if (!row) return;
  const int best = BestStars(object().name);
  row->set_active(best > 0);
  // With best = 2, stars 0 and 1 light up and star 2 goes dark; a star without a child is skipped.
  for (int k = 0; k < row->child_count(); ++k)
    if (row->child(k).child_count() > 0) row->child(k).child(0).set_active(k < best);
}

int PrefController::BestStars(std::string_view name) {
  const std::string key = keys::stars_name(name);
  // A stored value out of range (an older or edited store) shows as the
  // nearest one rather than as nonsense.
  return std::clamp(keys::stars(key).get(), 0, keys::kMostStars);
}

void PrefController::describe(ClassBuilder<PrefController>& c) {
  c.field("IsUnlocked", &PrefController::IsUnlocked);
}

}  // namespace game
