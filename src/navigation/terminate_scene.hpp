#pragma once
// Governs how a scene ends (load the next scene, or show an end dialog or
// button, after a delay) and what the back key does there (leave, or toggle
// an escape dialog; in the main menu the rate-us or the quit dialog). On
// waking it keeps the screen awake and fixes the camera aspect.
#include "platform/api.hpp"

namespace game {

enum class TerminateMethod { AutoTerminate, DilogBox, ActiveButton };
enum class SceneSwichingInput { sceneName, sceneNumber };
enum class Gametype { Horrizontal, vertical };
enum class AnimationType { Defualt, Customize };
enum class AnimationBase { position, scale, positionAndScale };

class TerminateScene : public engine::Script {
 public:
  TerminateMethod TerminationMethod = TerminateMethod::AutoTerminate;
  SceneSwichingInput SceneSwichingInputMethod = SceneSwichingInput::sceneName;
  int sceneNumber = 0;
  std::string SceneName;
  Gametype GameType = Gametype::Horrizontal;
  bool isEscapeAllow = true;
  bool isMainMenu = false;
  engine::Ref<engine::SceneObject> rateUsDialog;
  engine::Ref<engine::SceneObject> quitdialog;
  bool showDialogOnEscape = false;
  engine::Ref<engine::SceneObject> EscapeDialog;
  int OnEscapeGoToLevel = 1;
  static inline bool isRatus = false;  // flipped by every back key press in a main menu
  AnimationType EscapeDilogBoxAnimationType = AnimationType::Defualt;
  AnimationBase EsccapeAnimationBaseOn = AnimationBase::position;
  engine::Vec3 DlgStartPosition, DlgEndPosition;  // world
  engine::Vec3 DlgStartScale, DlgEndScale;
  engine::Ref<engine::SceneObject> dialogBox;
  engine::Ref<engine::SceneObject> button;
  float ActivationTime = 1.5f;  // seconds before a Terminate acts
  AnimationType animationType = AnimationType::Defualt;
  AnimationBase animationBaseOn = AnimationBase::position;
  engine::Vec3 startPosition, EndPosition;  // world
  engine::Vec3 startScale, EndScale;

  void awake() override;
  void start() override;
  void update() override;

  void Terminate();
  // Timed calls scheduled by Terminate.
  void autoChngeLevel();
  void ActiveDialog();
  void ActiveButton();
  void EscapeActiveDialog(engine::Ref<engine::SceneObject> EscDilog);

  // Both entry animations advance this much per frame (20 frames to the end).
  static constexpr float kAnimStep = 0.05f;
  static void describe(engine::ClassBuilder<TerminateScene>& c);

 private:
  void EscapeButton();
  void ActivateAnimated(engine::Ref<engine::SceneObject> target);

  bool DlgStartAnim = false;
  float DlganimTime = 0;
  float animTime = 0;
  bool startAnim = false;
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::TerminateMethod> {
  static constexpr std::array<const char*, 3> names{"AutoTerminate", "DilogBox", "ActiveButton"};
};
template <>
struct EnumNames<game::SceneSwichingInput> {
  static constexpr std::array<const char*, 2> names{"sceneName", "sceneNumber"};
};
template <>
struct EnumNames<game::Gametype> {
  static constexpr std::array<const char*, 2> names{"Horrizontal", "vertical"};
};
template <>
struct EnumNames<game::AnimationType> {
  static constexpr std::array<const char*, 2> names{"Defualt", "Customize"};
};
template <>
struct EnumNames<game::AnimationBase> {
  static constexpr std::array<const char*, 3> names{"position", "scale", "positionAndScale"};
};
}  // namespace engine
