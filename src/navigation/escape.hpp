#pragma once
// Opens and closes a dialog with the back key.
#include "platform/api.hpp"

namespace game {

class escape : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> dialouge;
  void update() override;
  static void describe(engine::ClassBuilder<escape>& c);
};

}  // namespace game
