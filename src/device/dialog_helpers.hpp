#pragma once
// Small scripts that scenes attach to dialogs, buttons and effects.
#include "platform/api.hpp"

namespace game {

// Keeps AppController.isDialogue: true while its dialog was the last to open.
class dialougeC : public engine::Script {
 public:
  void on_enable() override;
  void on_disable() override;
  static void describe(engine::ClassBuilder<dialougeC>&) {}
};

class dialogclose : public engine::Script {
 public:
  bool ischeck = false;
  engine::Ref<engine::SceneObject> shop;
  void Clicked(engine::Ref<engine::SceneObject> Dialouge);
  void on_press() override;
  static void describe(engine::ClassBuilder<dialogclose>& c);
};

class Activatebtns : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> Btns;
  void EnableBtnz();
  static void describe(engine::ClassBuilder<Activatebtns>& c);
};

class DestroyFader : public engine::Script {
 public:
  void DestroyFadingObj();
  static void describe(engine::ClassBuilder<DestroyFader>& c);
};

class SetParticleSortingLayer : public engine::Script {
 public:
  std::string sortingLayerName;
  int sortOrder = 0;
  void start() override;
  static void describe(engine::ClassBuilder<SetParticleSortingLayer>& c);
};

}  // namespace game
