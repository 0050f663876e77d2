#pragma once
// Pointer queries for the level scripts. Touch input counts only while
// exactly one touch is on the screen: with none or with two or more, every
// touch and press query is false and the world position keeps its last value.
#include "platform/api.hpp"

namespace game {

class Utility : public engine::Script {
 public:
  static inline bool status = false;  // result of the last press test
  static inline engine::TouchPhase touchPhase = engine::TouchPhase::Began;
  static inline engine::Vec2
      vector2D_getPositonVector2{};  // last world position of the single touch

  static bool isTouched();
  static bool isTouchedDown();
  static engine::TouchPhase getTouched_Phase2D(int touchedIndex);
  // True only in the frame in which the single finger goes down on C's collider
  // (the collider the point query reports there).
  static bool isClicked_2D(engine::Ref<engine::SceneObject> C);
  static engine::Vec2 getPositionVector2();
  static engine::Vec3 getPositionVector3(bool isDown);
  // Makes sure AppController's class-wide state exists before a scene's
  // scripts read it; it has no other effect.
  static void SoundPollInitCall();

  static void describe(engine::ClassBuilder<Utility>& c);
};

}  // namespace game
