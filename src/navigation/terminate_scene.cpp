/*
 * Ends a scene and handles the back key, with two separate animations that update steps each
 * frame. Terminate schedules a scene load, or the showing of the dialog or the button, which
 * ActivateAnimated puts at its first frame and switches on. The back key loads a scene or toggles
 * EscapeDialog through EscapeActiveDialog. Both animations use prepare for the first frame and
 * apply for the following ones; startAnim and animTime drive the end animation, DlgStartAnim and
 * DlganimTime the escape one.
 */
#include "navigation/terminate_scene.hpp"

#include <algorithm>

#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {

// positionAndScale passes both tests, so such an animation moves and scales at once.
bool moves(AnimationBase b) { return b != AnimationBase::scale; }
bool scales(AnimationBase b) { return b != AnimationBase::position; }

// Puts `o` at the first frame of its entry animation. The default kind
// always grows from nothing to full size, whatever the fields held.
void prepare(engine::SceneObject& o, AnimationType type, AnimationBase& base,
             engine::Vec3& from_scale, engine::Vec3& to_scale, engine::Vec3 from_pos) {
  // The base and the two scales are references to the script's fields, so the values set here also
  // steer the later apply calls in update.
  if (type == AnimationType::Defualt) {
    base = AnimationBase::scale;
    o.set_local_scale({0, 0, 0});
    from_scale = {0, 0, 0};
    to_scale = {1, 1, 1};
    return;
  }
  if (scales(base)) o.set_local_scale(from_scale);
  if (moves(base)) o.set_position(from_pos);
}

// One animation frame at progress t (0..1): x and y follow the fields, z
// comes from the caller (position) and from `scale_z` (scale).
void apply(engine::SceneObject& o, AnimationBase base, float t, engine::Vec3 from_pos,
           engine::Vec3 to_pos, float pos_z, engine::Vec3 from_scale, engine::Vec3 to_scale,
           float scale_z) {
  // Linear between the two ends: at t = 0.25, an x going from 0 to 8 stands at 2.
  if (moves(base))
    o.set_position(
        {engine::lerp(from_pos.x, to_pos.x, t), engine::lerp(from_pos.y, to_pos.y, t), pos_z});
  if (scales(base))
    o.set_local_scale({engine::lerp(from_scale.x, to_scale.x, t),
                       engine::lerp(from_scale.y, to_scale.y, t), scale_z});
}

}  // namespace

void TerminateScene::awake() {
  engine::world().screen().sleepTimeout = -1;  // never
  engine::Camera* cam = engine::world().main_camera();
  if (!cam) {
    engine::log().write("TerminateScene on " + object().path() + ": no main camera to set");
    return;
  }
  // Width over height: about 1.78 for a horizontal game, 0.5625 for a vertical one.
  cam->aspect = GameType == Gametype::Horrizontal ? 16.0f / 9.0f : 9.0f / 16.0f;
}

void TerminateScene::start() {
  // A scene may leave any of these three unset; those that are set start hidden.
  if (button) button->set_active(false);
  if (dialogBox) dialogBox->set_active(false);
  if (EscapeDialog) EscapeDialog->set_active(false);
  startAnim = false;
  animTime = 0;
  DlgStartAnim = false;
  DlganimTime = 0;
}

void TerminateScene::Terminate() {
  // The strings repeat the method names registered in describe, a match the compiler does not
  // check.
  switch (TerminationMethod) {
    case TerminateMethod::AutoTerminate:
      invoke_later("autoChngeLevel", ActivationTime);
      break;
    case TerminateMethod::DilogBox:
      invoke_later("ActiveDialog", ActivationTime);
      break;
    case TerminateMethod::ActiveButton:
      invoke_later("ActiveButton", ActivationTime);
      break;
  }
}

void TerminateScene::autoChngeLevel() {
  if (SceneSwichingInputMethod == SceneSwichingInput::sceneNumber)
    engine::world().load_scene(sceneNumber);
  else
    engine::world().load_scene(SceneName);
}

void TerminateScene::ActivateAnimated(engine::Ref<engine::SceneObject> target) {
  engine::SceneObject& o = *target;
  // A target already on show is left alone, so a repeated call does not restart its animation.
  if (o.active_in_hierarchy()) return;
  // Done before the object is switched on, so that it does not first show at its old size or
  // place.
  prepare(o, animationType, animationBaseOn, startScale, EndScale, startPosition);
  o.set_active(true);
  animTime = 0;
  startAnim = true;
}

void TerminateScene::ActiveDialog() { ActivateAnimated(dialogBox); }
void TerminateScene::ActiveButton() { ActivateAnimated(button); }

void TerminateScene::update() {
  const float own_scale_z = transform().local_scale.z;
  if (startAnim) {
    // The step is per frame, not per second: ten frames bring animTime to about 0.5 whatever the
    // frame rate.
    animTime += kAnimStep;
    if (animTime > 1) startAnim = false;  // this last frame still lands on the end state
    engine::SceneObject* target = TerminationMethod == TerminateMethod::ActiveButton ? button.get()
                                  : TerminationMethod == TerminateMethod::DilogBox ? dialogBox.get()
                                                                                   : nullptr;
    // The clamp holds the last step, which goes past 1, at the exact end state. Depth stays the
    // target's own, while the z scale is taken from this script's object.
    if (target)
      apply(*target, animationBaseOn, std::clamp(animTime, 0.0f, 1.0f), startPosition, EndPosition,
            target->position().z, startScale, EndScale, own_scale_z);
  }
  if (DlgStartAnim) {
    DlganimTime += kAnimStep;
    if (DlganimTime > 1) DlgStartAnim = false;
    // Here the depth, too, comes from this script's object and not from the dialog.
    if ((showDialogOnEscape || isMainMenu) && EscapeDialog)
      apply(*EscapeDialog, EsccapeAnimationBaseOn, std::clamp(DlganimTime, 0.0f, 1.0f),
            DlgStartPosition, DlgEndPosition, object().position().z, DlgStartScale, DlgEndScale,
            own_scale_z);
  }
  // Runs after the animation steps, so a dialog opened by this key press gets its first step on
  // the next frame.
  if (!AppController::isDialogue && isEscapeAllow) EscapeButton();
}

void TerminateScene::EscapeButton() {
  if (!engine::input().key_down(engine::Key::Back)) return;
  if (!isMainMenu && !showDialogOnEscape) {
    engine::world().load_scene(OnEscapeGoToLevel);
    return;
  }
  // The main menu picks the dialog anew at each press: the rate-us dialog while rate_us_done is 0,
  // the quit dialog otherwise.
  if (isMainMenu) {
    showDialogOnEscape = true;
    isRatus = !isRatus;
    EscapeDialog = keys::rate_us_done.get() == 0 ? rateUsDialog : quitdialog;
  }
  EscapeActiveDialog(EscapeDialog);
}

void TerminateScene::EscapeActiveDialog(engine::Ref<engine::SceneObject> EscDilog) {
  if (!showDialogOnEscape && !isMainMenu) return;
  engine::SceneObject& o = *EscDilog;
  if (!o.active_in_hierarchy()) {
    prepare(o, EscapeDilogBoxAnimationType, EsccapeAnimationBaseOn, DlgStartScale, DlgEndScale,
            DlgStartPosition);
    o.set_active(true);
    DlganimTime = 0;
    DlgStartAnim = true;
  } else {
    o.set_active(false);  // closing is not animated
    // Stops a half-finished entry, so that update leaves the hidden dialog alone.
    DlgStartAnim = false;
  }
}

// isRatus belongs to the class and not to an instance, so it is bound with static_field and keeps
// its value when an instance goes away.
void TerminateScene::describe(engine::ClassBuilder<TerminateScene>& c) {
  using T = TerminateScene;
  c.field("TerminationMethod", &T::TerminationMethod)
      .field("SceneSwichingInputMethod", &T::SceneSwichingInputMethod)
      .field("sceneNumber", &T::sceneNumber)
      .field("SceneName", &T::SceneName)
      .field("GameType", &T::GameType)
      .field("isEscapeAllow", &T::isEscapeAllow)
      .field("isMainMenu", &T::isMainMenu)
      .field("rateUsDialog", &T::rateUsDialog)
      .field("quitdialog", &T::quitdialog)
      .field("showDialogOnEscape", &T::showDialogOnEscape)
      .field("EscapeDialog", &T::EscapeDialog)
      .field("OnEscapeGoToLevel", &T::OnEscapeGoToLevel)
      .static_field("isRatus", &T::isRatus)
      .field("EscapeDilogBoxAnimationType", &T::EscapeDilogBoxAnimationType)
      .field("EsccapeAnimationBaseOn", &T::EsccapeAnimationBaseOn)
      .field("DlgStartPosition", &T::DlgStartPosition)
      .field("DlgEndPosition", &T::DlgEndPosition)
      .field("DlgStartScale", &T::DlgStartScale)
      .field("DlgEndScale", &T::DlgEndScale)
      .field("dialogBox", &T::dialogBox)
      .field("button", &T::button)
      .field("ActivationTime", &T::ActivationTime)
      .field("animationType", &T::animationType)
      .field("animationBaseOn", &T::animationBaseOn)
      .field("startPosition", &T::startPosition)
      .field("EndPosition", &T::EndPosition)
      .field("startScale", &T::startScale)
      .field("EndScale", &T::EndScale)
      .method("Terminate", &T::Terminate)
      .method("autoChngeLevel", &T::autoChngeLevel)
      .method("ActiveDialog", &T::ActiveDialog)
      .method("ActiveButton", &T::ActiveButton)
      .method("EscapeActiveDialog", &T::EscapeActiveDialog);
}

}  // namespace game
