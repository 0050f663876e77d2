/*
 * Small scripts for dialogs, buttons and effects, which act on their own object, its parent or
 * objects they are given. Showing and hiding is done with set_active, while the dialog state is
 * shared with other code through the static flag AppController::isDialogue. The describe()
 * functions register fields and methods under string names, so renaming one there breaks whatever
 * refers to it by that name.
 */
#include "device/dialog_helpers.hpp"

#include "state/app_state.hpp"

namespace game {

void dialougeC::on_enable() { AppController::isDialogue = true; }
void dialougeC::on_disable() { AppController::isDialogue = false; }

void dialogclose::Clicked(engine::Ref<engine::SceneObject> Dialouge) {
  Dialouge->set_active(false);
}

// With ischeck set, only shop is hidden and the parent is never looked at. Otherwise the press
// switches the parent's children by position, so their order in the scene matters.
void dialogclose::on_press() {
  if (ischeck) {
    shop->set_active(false);
    return;
  }
  engine::SceneObject* parent = object().parent();
  if (!parent) {
    engine::log().write("dialogclose on " + object().path() + ": no parent to act on");
    return;
  }
  // Children 0-2 are shown and 3-4 hidden; a parent with fewer children gets
  // what it has and one line saying what was missing.
  const int n = parent->child_count();
  if (n < 5)
    engine::log().write("dialogclose on " + object().path() + ": parent has " + std::to_string(n) +
                        " children, expected 5");
  // With 4 children, 0-2 are shown and 3 is hidden; with 7, children 5 and 6 keep their state.
  for (int i = 0; i < std::min(n, 5); ++i) parent->child(i).set_active(i < 3);
}

void dialogclose::describe(engine::ClassBuilder<dialogclose>& c) {
  c.field("ischeck", &dialogclose::ischeck)
      .field("shop", &dialogclose::shop)
      .method("Clicked", &dialogclose::Clicked);
}

void Activatebtns::EnableBtnz() { Btns->set_active(true); }

void Activatebtns::describe(engine::ClassBuilder<Activatebtns>& c) {
  c.field("Btns", &Activatebtns::Btns).method("EnableBtnz", &Activatebtns::EnableBtnz);
}

void DestroyFader::DestroyFadingObj() { engine::world().destroy(object()); }

void DestroyFader::describe(engine::ClassBuilder<DestroyFader>& c) {
  c.method("DestroyFadingObj", &DestroyFader::DestroyFadingObj);
}

// Either component may be absent and is then skipped. A sprite renderer receives the layer only;
// sortOrder goes to the particle system alone.
void SetParticleSortingLayer::start() {
  // The particle system is its own renderer here: it carries the layer and order.
  if (auto* r = get<engine::SpriteRenderer>()) r->sortingLayer = sortingLayerName;
  if (auto* p = get<engine::ParticleSystem>()) {
    p->sortingLayer = sortingLayerName;
    p->sortingOrder = sortOrder;
  }
}

void SetParticleSortingLayer::describe(engine::ClassBuilder<SetParticleSortingLayer>& c) {
  c.field("sortingLayerName", &SetParticleSortingLayer::sortingLayerName)
      .field("sortOrder", &SetParticleSortingLayer::sortOrder);
}

}  // namespace game
