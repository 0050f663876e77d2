#pragma once
// On a tappable object of a tap level (it has a BoxCollider): a press is an
// answer. The right object pays 15 coins once, marks the spot with a tick
// under the finger and opens the win dialog 2 s later; a wrong one plays the
// wrong sound, shows a cross for 0.5 s and may open its lose dialog.
#include "platform/api.hpp"

namespace game {

class GameplayController : public engine::Script {
 public:
  bool IsRight = false;
  engine::Ref<engine::SceneObject> loseDialouge;  // may be none

  void on_press() override;
  void InvokeMe();

  static void describe(engine::ClassBuilder<GameplayController>& c);

 private:
  void Instaniate(const engine::TemplateRef& prefeb, float destoyeTime);

  engine::Vec3 wordPos;  // world position of the last mark
  bool right = false;    // answered right: later taps are ignored
};

}  // namespace game
