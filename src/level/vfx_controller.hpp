#pragma once
// The effect chooser of the star scenes: each change removes every object
// tagged "Effects", copies the chosen background effect and the chosen star
// effect of the chosen style into the scene (at their templates' positions,
// rotations and tags), and tells the registered star reveal how many stars
// to show.
#include <vector>

#include "platform/api.hpp"

namespace game {

class vfxController : public engine::Script {
 public:
  static constexpr int kStyles = 5;
  // Star effects of styles 0 to 4, indexed by effect.
  std::vector<engine::TemplateRef> starFx0, starFx1, starFx2, starFx3, starFx4;
  // Background effects; index 0 means none.
  std::vector<engine::TemplateRef> bgFx;
  std::vector<engine::Ref<engine::SceneObject>> DesStarFxObjs;  // removed at the last change
  int currentStarImage = 0;                                     // style, 0 to 4
  int currentStarFx = 0;                                        // effect within the style
  int currentLevel = 3;                                         // stars for the reveal
  int currentBgFx = 1;

  void start() override;
  void ChangedStarImage(int i);
  void ChangedStarFX(int i);
  void ChangedLevel(int i);
  void ChangedBgFx(int i);
  void PlayStarFX();

  static void describe(engine::ClassBuilder<vfxController>& c);

 private:
  const std::vector<engine::TemplateRef>& style(int i) const;
  void copy(const std::vector<engine::TemplateRef>& list, int index, const char* list_name);
};

}  // namespace game
