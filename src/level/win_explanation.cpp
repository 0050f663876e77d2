/*
 * Finds the sentence of the level just won and writes it into the win dialog. Each time the dialog
 * is enabled, on_enable takes AppController::levelNum, of_level walks from the levels container to
 * that level's node and on to its child 0, and shown puts the line breaks in.
 */
#include "level/win_explanation.hpp"

#include <algorithm>

#include "level/level_support.hpp"
#include "state/app_state.hpp"

namespace game {

void LevelExplanation::describe(engine::ClassBuilder<LevelExplanation>& c) {
  c.field("sentence", &LevelExplanation::sentence);
}

void WinExplanation::describe(engine::ClassBuilder<WinExplanation>& c) {
  c.field("levels", &WinExplanation::levels);
}

const LevelExplanation* WinExplanation::of_level(const engine::SceneObject* levels, int level) {
  const engine::SceneObject* node = levels ? level::child_or_null(*levels, level) : nullptr;
  const engine::SceneObject* question = node ? level::child_or_null(*node, 0) : nullptr;
  return question ? question->get<LevelExplanation>() : nullptr;
}

std::string WinExplanation::shown(std::string sentence) {
  std::replace(sentence.begin(), sentence.end(), '/', '\n');
  return sentence;
}

void WinExplanation::on_enable() {
  const int level = AppController::levelNum;
  const LevelExplanation* why = of_level(levels.get(), level);
  // levelNum counts from 0, so index 4 is logged as level 5.
  if (!why)
    engine::log().write("WinExplanation on " + object().path() + ": no sentence for level " +
                        std::to_string(level + 1) + ", the dialog shows none");
  // Written even when nothing was found, since the empty string clears the previous level's
  // sentence.
  level::need<engine::UiText>(object(), "Text").set_text(why ? shown(why->sentence) : "");
}

}  // namespace game
