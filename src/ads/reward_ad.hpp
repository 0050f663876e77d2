#pragma once
// The video-offer dialog: a rewarded video for 15 coins. The ad manager
// closes the dialog once it has paid.
#include "platform/api.hpp"

namespace game {

class RewardAD : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> Watch_Frame;
  engine::Ref<engine::SceneObject> NoVideo_Frame;  // inactive until no video is ready

  void ShowRewardVideo();
  static void describe(engine::ClassBuilder<RewardAD>& c);
};

}  // namespace game
