#pragma once
// A sprite button (it has a BoxCollider) that loads a scene by build index:
// it grows by 0.3 in x and y while pressed and, when touch 0 is lifted
// anywhere, shrinks back and loads scene LevelNumber 0.01 s later.
#include "platform/api.hpp"

namespace game {

class LevelChange : public engine::Script {
 public:
  int LevelNumber = 1;  // build index of the scene to load

  void start() override;
  void update() override;
  void changeLevel();

  static void describe(engine::ClassBuilder<LevelChange>& c);

 private:
  bool detected = false;  // a press on this button is under way
};

}  // namespace game
