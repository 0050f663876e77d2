/*
 * Gives the play button its press feedback and scene change, both held off while a dialog is open.
 */
#include "navigation/load_scene.hpp"

#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr engine::Vec3 kPressShrink{0.1f, 0.1f, 0.1f};
}

void LoadScene::on_press() {
  if (AppController::isDialogue) return;
  // on_release adds the same amount back: scale 1 goes to 0.9 and returns.
  object().set_local_scale(transform().local_scale - kPressShrink);
  if (keys::music.get() == 0) {
    if (auto* audio = get<engine::AudioSource>()) audio->play();
  }
}

void LoadScene::on_release() {
  if (AppController::isDialogue) return;
  object().set_local_scale(transform().local_scale + kPressShrink);
  engine::world().load_scene("Selection");
}

}  // namespace game
