#pragma once
// The more-games feature: the menu's rotating icon, the button that leads
// to the panel, and the panel of tiles built from the more-games half of
// the promotion catalogue (CrossPromotion::moreGamePackages/moreGameLinks).
#include <string>

#include "platform/api.hpp"

namespace game {

// Loads the scene named `SceneNumber` when its object is pressed.
class MoreGame : public engine::Script {
 public:
  std::string SceneNumber;  // a scene name, despite the field's name
  void on_press() override;
  static void describe(engine::ClassBuilder<MoreGame>& c);
};

// On a child of a pressable sprite object in a menu. Until every icon has
// arrived it re-tests every 5 s and leaves the object as the scene has it;
// then it switches the parent's sprite and collider on and shows the icons
// in turn on its own sprite, one every 2 s.
class MoreGameMenuShow : public engine::Script {
 public:
  int changeImage = 0;  // position in moreGameLinks of the next icon to show

  void on_enable() override;
  void OnEnable();  // the activation handler, also its own 5 s timed call
  void RepeatImage();
  static void describe(engine::ClassBuilder<MoreGameMenuShow>& c);

 private:
  bool told_no_icon_ = false;  // the "no icon" line is written once per object
};

// Builds the panel when its scene opens (on the object with `parent` on);
// each tile carries one too, for MoreGameClicked.
class MoreGameShowTime : public engine::Script {
 public:
  bool parent = false;
  engine::Ref<engine::SceneObject> port;  // portrait layout root
  engine::Ref<engine::SceneObject>
      port1;  // portrait grid: tiles 0, 1, 2 ...; tile child 0 = icon Image
  engine::Ref<engine::SceneObject> land;   // landscape layout root
  engine::Ref<engine::SceneObject> land1;  // landscape grid, arranged like port1

  void awake() override;
  void MoreGameClicked();
  void Cross();
  static void describe(engine::ClassBuilder<MoreGameShowTime>& c);
};

}  // namespace game
