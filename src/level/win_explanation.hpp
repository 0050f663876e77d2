#pragma once
// On the UiText of the win dialog: each time the dialog opens, shows the one
// sentence that says why the answer of the level on show was right. Each
// level carries its own sentence (a LevelExplanation on its question node,
// child 0 of the level node; the level scene's generator copies it from the
// level texts), so the dialog holds nothing per level; a "/" in a sentence
// starts a new line, as in the questions and hints.
#include <string>

#include "platform/api.hpp"

namespace game {

// The sentence of one level, on its question node.
class LevelExplanation : public engine::Script {
 public:
  std::string sentence;

  static void describe(engine::ClassBuilder<LevelExplanation>& c);
};

class WinExplanation : public engine::Script {
 public:
  engine::Ref<engine::SceneObject> levels;  // the levels container

  void on_enable() override;

  static void describe(engine::ClassBuilder<WinExplanation>& c);

  // The sentence of level `level` (counted from 0) under `levels`; nullptr
  // when that level has none.
  static const LevelExplanation* of_level(const engine::SceneObject* levels, int level);
  // A sentence as shown: its line breaks in place.
  static std::string shown(std::string sentence);
};

}  // namespace game
