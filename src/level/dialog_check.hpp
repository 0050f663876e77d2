#pragma once
// On a dialog: while it is shown its root canvas draws above the rest
// (sorting order 20) and AppController._isDialogue is set. Each time it is
// shown it plays its AudioSource, if it has one, at the volume stored under
// "soundValue"; the level-complete dialog also lights its stars.
#include "platform/api.hpp"

namespace game {

class DialogCheck : public engine::Script {
 public:
  bool completeDialouge = false;           // the level-complete dialog: lights stars
  engine::Ref<engine::SceneObject> stars;  // child k is star k + 1; its child 0 the lit image

  void on_enable() override;
  void on_disable() override;

  static void describe(engine::ClassBuilder<DialogCheck>& c);

 private:
  void light_stars();
  engine::Canvas* root_canvas() const;
};

}  // namespace game
