/*
 * Makes both ad script classes known to the engine under their string names.
 */
#include "ads/register.hpp"

#include "ads/ad_manager.hpp"
#include "ads/reward_ad.hpp"

namespace game {

void register_ads_scripts() {
  engine::register_class<AdManager>("AdManager");
  engine::register_class<RewardAD>("RewardAD");
}

}  // namespace game
