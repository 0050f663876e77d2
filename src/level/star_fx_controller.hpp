#pragma once
// A star reveal: switches on the first `ea` star objects one after another,
// `delay` seconds of game time apart, and ends `delay` seconds after the
// last one, leaving them on. The down-arrow key hides the first three and
// starts over. The reveal created last registers in myStarFxController.
#include <vector>

#include "platform/api.hpp"

namespace game {

class starFxController : public engine::Script {
 public:
  std::vector<engine::Ref<engine::SceneObject>> starFX;
  int ea = 0;         // how many stars the reveal switches on
  float delay = 0;    // seconds between two stars
  int currentEa = 0;  // stars switched on so far
  float currentDelay = 0;
  bool isEnd = false;

  static inline engine::Ref<starFxController> myStarFxController;

  void awake() override;
  void start() override;
  void update() override;
  void Reset();

  static void describe(engine::ClassBuilder<starFxController>& c);

 private:
  engine::SceneObject* star(int index);
  bool reported_missing_ = false;  // the reveal's missing star was logged
};

}  // namespace game
