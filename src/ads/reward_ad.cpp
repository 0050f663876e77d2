#include "ads/reward_ad.hpp"

#include "ads/ad_manager.hpp"
#include "state/app_state.hpp"

namespace game {

void RewardAD::ShowRewardVideo() {
  if (AdManager::Instance->IsRewardLoaded()) {
    GameManager::RewardKey = 0;  // coins
    AppController::videodialouge = &object();
    AdManager::Instance->ShowRewardAD();
  } else {
    Watch_Frame->set_active(false);
    NoVideo_Frame->set_active(true);
  }
}

void RewardAD::describe(engine::ClassBuilder<RewardAD>& c) {
  c.field("Watch_Frame", &RewardAD::Watch_Frame)
      .field("NoVideo_Frame", &RewardAD::NoVideo_Frame)
      .method("ShowRewardVideo", &RewardAD::ShowRewardVideo);
}

}  // namespace game
