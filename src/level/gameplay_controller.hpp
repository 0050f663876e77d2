#pragma once
// On a tappable object of a tap level (it has a BoxCollider): a press (or,
// with answerOnTap, a tap) is an answer. The right object pays 15 coins once, marks the spot with a tick
// under the finger and opens the win dialog 2 s later; a wrong one plays the
// wrong sound, shows a cross for 0.5 s and may open its lose dialog.
#include "platform/api.hpp"

namespace game {

class GameplayController : public engine::Script {
 public:
  bool IsRight = false;
  engine::Ref<engine::SceneObject> loseDialouge;  // may be none
  // Answers when the finger is lifted where it went down (a tap), not when
  // it goes down: for scenery of a level the finger also pans, where a press
  // that moves on is a scroll, no answer.
  bool answerOnTap = false;

  void on_press() override;
  void on_release() override;
  void InvokeMe();

  static void describe(engine::ClassBuilder<GameplayController>& c);

 private:
  void Instaniate(const engine::TemplateRef& prefeb, float destoyeTime);
  void answer();

  engine::Vec3 wordPos;      // world position of the last mark
  engine::Vec2 pressed_at_;  // screen point of the press, with answerOnTap
  bool pressed_ = false;
  bool right = false;    // answered right: later taps are ignored
};

}  // namespace game
