#pragma once
// A drip dragged onto a target. While held an arrow shows; as soon as its box
// overlaps (or touches) the box of Coli during the drag, the drip vanishes,
// dripMini shows and sunnyPlast's collider is switched on. Every lift of
// touch 0, held or not, starts a glide home that lasts about one second of
// smoothed frame time. The drip's object carries a BoxCollider and an
// AudioSource (the grab sound).
#include "platform/api.hpp"

namespace game {

class DripTask : public engine::Script {
 public:
  bool detected = false;                        // held
  engine::Ref<engine::SceneObject> Coli;        // the target; its collider is the drop zone
  engine::Ref<engine::SceneObject> dripMini;    // the placed drip
  engine::Ref<engine::SceneObject> arrow;       // shown while held
  engine::Ref<engine::SceneObject> sunnyPlast;  // next object of the step

  void start() override;
  void update() override;

  static void describe(engine::ClassBuilder<DripTask>& c);

 private:
  void drag();

  engine::Vec3 offset;  // drip minus finger at the grab, z = 0
  engine::Vec3 initialPos;
  float startTime = 0;  // seconds into the glide back
  bool test = false;    // gliding back
};

}  // namespace game
