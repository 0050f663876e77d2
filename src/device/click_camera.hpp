#pragma once
// Saves what is on screen as a numbered PNG in the camera roll's "vexa"
// folder and asks the native gallery refresher to show it.
#include "platform/api.hpp"
#include "platform/services/java.hpp"

namespace game {

class ClickCamera : public engine::Script {
 public:
  bool ScreenShort = false;  // the object itself is the shutter
  std::vector<engine::Ref<engine::SpriteRenderer>> sp;
  std::vector<engine::Ref<engine::SceneObject>> HideShow;
  bool detected = false;
  std::string screenShotName = "Zarnoth";
  int screenShotNumber = 0;
  std::string ssName;
  engine::JavaObject playerActivityContext;
  engine::JavaObject gallery;

  void start() override;
  void update() override;
  void CreateFolder();
  void ScreenCaptureCal();
  void Buttons(bool show);
  void GalleryUpdate();
  static void describe(engine::ClassBuilder<ClickCamera>& c);

 private:
  void TakeShot();
  // `file` is the picture's name when the routine begins: a later shot
  // changes ssName during the wait and must not change what is registered.
  engine::Routine GalleryUpdateRoutine(std::string file);
};

}  // namespace game
