/*
 * Rebuilds the star display whenever one of four choices changes. Each Changed method stores its
 * number unchecked and calls PlayStarFX(), which clears the old effects, places the new ones
 * through style() and copy(), and then passes the star count to the registered reveal. Range
 * checks wait until the numbers are used, so a bad one leads to a skipped step instead of a read
 * outside a list. start() sets the choices but places nothing.
 */
#include "level/vfx_controller.hpp"

#include "level/star_fx_controller.hpp"

namespace game {

// Replaces whatever the four choice fields held before, although describe() registers them as
// fields.
void vfxController::start() {
  currentStarImage = 0;
  currentStarFx = 0;
  currentLevel = 3;
  currentBgFx = 1;
}

void vfxController::ChangedStarImage(int i) {
  currentStarImage = i;
  PlayStarFX();
}
void vfxController::ChangedStarFX(int i) {
  currentStarFx = i;
  PlayStarFX();
}
void vfxController::ChangedLevel(int i) {
  currentLevel = i;
  PlayStarFX();
}
void vfxController::ChangedBgFx(int i) {
  currentBgFx = i;
  PlayStarFX();
}

// The default stands for style 4 but would also catch any stray number, so PlayStarFX() checks the
// range before it calls this.
const std::vector<engine::TemplateRef>& vfxController::style(int i) const {
  switch (i) {
    case 0:
      return starFx0;
    case 1:
      return starFx1;
    case 2:
      return starFx2;
    case 3:
      return starFx3;
    default:
      return starFx4;
  }
}

void vfxController::copy(const std::vector<engine::TemplateRef>& list, int index,
                         const char* list_name) {
  // The size is cast to int to keep the comparison signed. A list of three accepts 0 to 2, and an
  // empty list refuses every index.
  if (index < 0 || index >= static_cast<int>(list.size())) {
    engine::log().write("vfxController on " + object().path() + ": " + list_name +
                        " has no effect " + std::to_string(index) + ", skipped");
    return;
  }
  const engine::TemplateRef& tmpl = list[static_cast<size_t>(index)];
  const engine::Transform* t = tmpl.root_transform();
  if (!t) {
    engine::log().write("vfxController on " + object().path() + ": " + list_name + "[" +
                        std::to_string(index) + "] is no template, skipped");
    return;
  }
  engine::world().instantiate(tmpl, t->local_position, t->local_rotation);
}

void vfxController::PlayStarFX() {
  // Clearing comes before copying because the copies carry the same tag and would be removed with
  // the old ones. The get() test passes over an entry whose object is already gone.
  DesStarFxObjs.clear();
  for (engine::SceneObject* o : engine::world().find_with_tag("Effects"))
    DesStarFxObjs.push_back(o);
  for (const auto& o : DesStarFxObjs)
    if (engine::SceneObject* live = o.get()) engine::world().destroy(*live);
  if (currentBgFx != 0) copy(bgFx, currentBgFx, "bgFx");
  static constexpr const char* kNames[kStyles] = {"starFx0", "starFx1", "starFx2", "starFx3",
                                                  "starFx4"};
  // By now the old effects are gone and the background is placed; the reveal keeps its earlier
  // count.
  if (currentStarImage < 0 || currentStarImage >= kStyles) return;  // no such style: stop here
  copy(style(currentStarImage), currentStarFx, kNames[currentStarImage]);
  if (starFxController* reveal = starFxController::myStarFxController.get())
    reveal->ea = currentLevel;
}

void vfxController::describe(engine::ClassBuilder<vfxController>& c) {
  c.field("starFx0", &vfxController::starFx0)
      .field("starFx1", &vfxController::starFx1)
      .field("starFx2", &vfxController::starFx2)
      .field("starFx3", &vfxController::starFx3)
      .field("starFx4", &vfxController::starFx4)
      .field("bgFx", &vfxController::bgFx)
      .field("DesStarFxObjs", &vfxController::DesStarFxObjs)
      .field("currentStarImage", &vfxController::currentStarImage)
      .field("currentStarFx", &vfxController::currentStarFx)
      .field("currentLevel", &vfxController::currentLevel)
      .field("currentBgFx", &vfxController::currentBgFx)
      .method("ChangedStarImage", &vfxController::ChangedStarImage)
      .method("ChangedStarFX", &vfxController::ChangedStarFX)
      .method("ChangedLevel", &vfxController::ChangedLevel)
      .method("ChangedBgFx", &vfxController::ChangedBgFx)
      .method("PlayStarFX", &vfxController::PlayStarFX);
}

}  // namespace game
