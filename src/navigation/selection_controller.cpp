/*
 * Runs the level selection screen on top of the stored preferences. A press on a level button
 * reaches Click, which either opens the level or remembers the button in
 * AppController::UnlockObject and shows the buy dialog. UnlockLevel then sells that remembered
 * level, so it relies on Click having run first. Scene changes go through the load1 routine.
 */
#include "navigation/selection_controller.hpp"

#include "state/app_state.hpp"
#include "state/pref_keys.hpp"

namespace game {

void SelectionController::start() {
  // Only a missing entry is filled, so a player who has used up the hints gets no new five on the
  // next visit.
  if (!keys::hints.stored()) keys::hints.set(5);
  if (StarTotal && Levels) {
    int total = 0;
    for (const engine::SceneObject* level : Levels->children())
      total += PrefController::BestStars(level->name);
    StarTotal->set_text(std::to_string(total) + " / " +
                        std::to_string(keys::kMostStars * Levels->child_count()));
  }
  // A stored 1 means sound off here; playad tests the same key for 0.
  if (keys::music.get() == 1) {
    if (auto* audio = get<engine::AudioSource>()) audio->set_enabled(false);
  }
}

void SelectionController::update() {
  // A balance fits the string's inline buffer, so this allocates nothing;
  // the label is only touched (and re-rasterised) when the balance changed.
  std::string coins = std::to_string(keys::coins.get());
  if (CoinText->text != coins) CoinText->set_text(std::move(coins));
}

// The handlers are not told which button called them, so they ask the world; call only names the
// handler in the log line.
engine::SceneObject* SelectionController::pressed_button(const char* call) {
  engine::SceneObject* b = engine::world().selected_ui();
  if (!b)
    engine::log().write(std::string("SelectionController.") + call + " on " + object().path() +
                        ": no pressed button");
  return b;
}

void SelectionController::play_click() {
  if (auto* audio = get<engine::AudioSource>()) audio->play();
}

void SelectionController::Click() {
  engine::SceneObject* b = pressed_button("Click");
  if (!b) return;
  if (keys::level(b->name).get() > 0) {
    // The position among the siblings becomes the level number, so reordering the buttons changes
    // which level each one opens.
    AppController::levelNum = b->sibling_index();
    play_click();
    start_routine(load1("gameplay"), "load1");
  } else {
    BuyDialouge->set_active(true);
    // Kept because by the time UnlockLevel runs, the selected object is the buy button and no
    // longer the level.
    AppController::UnlockObject = b;
  }
}

void SelectionController::UnlockLevel(engine::Ref<engine::SceneObject> VideoDialouge) {
  engine::SceneObject* p = pressed_button("UnlockLevel");
  if (!p) return;
  engine::SceneObject* dialog = p->parent() ? p->parent()->parent() : nullptr;
  if (!dialog) {
    engine::log().write("SelectionController.UnlockLevel: " + p->path() +
                        " has no grandparent (the buy dialog)");
    return;
  }
  const int coins = keys::coins.get();
  // With 99 coins the video dialog replaces this one and nothing is charged; exactly 100 buys the
  // level and leaves 0.
  if (coins < kLevelPrice) {
    VideoDialouge->set_active(true);
    dialog->set_active(false);
    return;
  }
  engine::SceneObject& level = *AppController::UnlockObject;
  // Any value above 0 counts as unlocked in Click, so the next press opens the level.
  keys::level(level.name).set(1);
  level.child(0).set_active(false);
  dialog->set_active(false);
  keys::coins.set(coins - kLevelPrice);
}

void SelectionController::ChangeScene(std::string scenename) {
  play_click();
  start_routine(load1(std::move(scenename)), "load1");
}

void SelectionController::playad() {
  if (keys::music.get() == 0) play_click();
}

// The name is taken by value because the routine outlives the call that starts it: a reference to
// a temporary would dangle after the wait.
engine::Routine SelectionController::load1(std::string name) {
  co_await engine::wait_seconds(0.5f);
  engine::world().load_scene(name);
}

void SelectionController::describe(engine::ClassBuilder<SelectionController>& c) {
  c.field("CoinText", &SelectionController::CoinText)
      .field("StarTotal", &SelectionController::StarTotal)
      .field("Levels", &SelectionController::Levels)
      .field("BuyDialouge", &SelectionController::BuyDialouge)
      .method("Click", &SelectionController::Click)
      .method("UnlockLevel", &SelectionController::UnlockLevel)
      .method("ChangeScene", &SelectionController::ChangeScene)
      .method("playad", &SelectionController::playad);
}

}  // namespace game
