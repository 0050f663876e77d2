#include "ads/reward_ad.hpp"

#include "ads/ad_manager.hpp"
#include "state/app_state.hpp"

namespace game {

void RewardAD::ShowRewardVideo() {
  // No ad manager (a scene opened on its own) counts as no video loaded.
  AdManager* ads = AdManager::Instance.get();
  if (ads && ads->IsRewardLoaded()) {
    GameManager::RewardKey = 0;  // coins
    AppController::videodialouge = &object();
    ads->ShowRewardAD();
    return;
  }
  if (engine::SceneObject* watch = Watch_Frame.get()) watch->set_active(false);
  if (engine::SceneObject* none = NoVideo_Frame.get()) none->set_active(true);
}

void RewardAD::describe(engine::ClassBuilder<RewardAD>& c) {
  c.field("Watch_Frame", &RewardAD::Watch_Frame)
      .field("NoVideo_Frame", &RewardAD::NoVideo_Frame)
      .method("ShowRewardVideo", &RewardAD::ShowRewardVideo);
}

}  // namespace game
