/*
 * Raises a dialog's canvas, plays its sound and marks a dialog as open when enabled, and undoes
 * the canvas order and the mark when disabled. A level-complete dialog also lights stars according
 * to AppController::starCounter, so that counter has to be final before the dialog is enabled.
 * Missing audio, canvas or stars are passed over, and the rest still happens.
 */
#include "level/dialog_check.hpp"

#include "level/level_support.hpp"
#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {
constexpr int kShownSortingOrder = 20;
}

engine::Canvas* DialogCheck::root_canvas() const {
  engine::SceneObject* root = &object();
  while (root->parent()) root = root->parent();
  // Only the topmost ancestor is asked, so a canvas further down the chain is not found and the
  // result is null.
  return root->get<engine::Canvas>();
}

void DialogCheck::on_enable() {
  if (auto* sound = get<engine::AudioSource>()) {
    sound->volume = keys::dialog_volume.get();
    sound->play();
  }
  if (completeDialouge) light_stars();
  if (engine::Canvas* canvas = root_canvas()) canvas->sortingOrder = kShownSortingOrder;
  // A plain flag, not a count: the last dialog to open or close decides it. It is separate from
  // the isDialogue that MusicOn reads.
  AppController::_isDialogue = true;
}

void DialogCheck::on_disable() {
  if (engine::Canvas* canvas = root_canvas()) canvas->sortingOrder = 0;
  AppController::_isDialogue = false;
}

void DialogCheck::light_stars() {
  engine::log().write("Total Stars : " + std::to_string(AppController::starCounter));
  // At least the first star, else stars 1 to starCounter. Stars the row does
  // not have are skipped, with one line for the lot.
  const int wanted = AppController::starCounter <= 0 ? 1 : AppController::starCounter;
  engine::SceneObject* row = stars.get();
  if (!row) {
    engine::log().write("DialogCheck on " + object().path() + ": no stars row to light");
    return;
  }
  int skipped = 0;
  // With starCounter 3 and a row of two stars, children 0 and 1 are lit, child 2 is missing, and
  // the log says 1 of 3 skipped.
  for (int k = 0; k < wanted; ++k) {
    engine::SceneObject* star = level::child_or_null(*row, k);
    engine::SceneObject* lit = star ? level::child_or_null(*star, 0) : nullptr;
    if (lit)
      lit->set_active(true);
    else
      ++skipped;
  }
  if (skipped > 0)
    engine::log().write("DialogCheck on " + object().path() + ": " + std::to_string(skipped) +
                        " of " + std::to_string(wanted) + " stars skipped, " + row->path() +
                        " has no such star with a lit image (child 0)");
}

void DialogCheck::describe(engine::ClassBuilder<DialogCheck>& c) {
  c.field("completeDialouge", &DialogCheck::completeDialouge).field("stars", &DialogCheck::stars);
}

}  // namespace game
