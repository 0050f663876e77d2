#pragma once
// On the UiText of the win dialog: each time the dialog opens, shows the one
// sentence that says why the answer of the level on show was right. The
// sentences come from the scene, one per level in level order (the level
// scene's generator copies them from the level texts); a "/" in a sentence
// starts a new line, as in the questions and hints.
#include <string>
#include <vector>

#include "platform/api.hpp"

namespace game {

class WinExplanation : public engine::Script {
 public:
  std::vector<std::string> lines;  // index = AppController::levelNum

  void on_enable() override;

  static void describe(engine::ClassBuilder<WinExplanation>& c);

  // The text shown for `level` (counted from 0): its sentence with the line
  // breaks in place, or empty when the scene holds none for it.
  static std::string shown(const std::vector<std::string>& lines, int level);
};

}  // namespace game
