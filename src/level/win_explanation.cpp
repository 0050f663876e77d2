/*
 * Puts the sentence for the current level into the dialog's UiText each time it is enabled.
 */
#include "level/win_explanation.hpp"

#include <algorithm>

#include "level/level_support.hpp"
#include "state/app_state.hpp"

namespace game {

void WinExplanation::describe(engine::ClassBuilder<WinExplanation>& c) {
  c.field("lines", &WinExplanation::lines);
}

std::string WinExplanation::shown(const std::vector<std::string>& lines, int level) {
  // The range is tested before the cast to size_t, where -1 would become a huge index.
  if (level < 0 || level >= static_cast<int>(lines.size())) return {};
  std::string text = lines[static_cast<size_t>(level)];
  std::replace(text.begin(), text.end(), '/', '\n');
  return text;
}

void WinExplanation::on_enable() {
  const int level = AppController::levelNum;
  // Logged counting from 1, so levelNum 0 reads as level 1; the text is then set empty.
  if (level < 0 || level >= static_cast<int>(lines.size()))
    engine::log().write("WinExplanation on " + object().path() + ": no sentence for level " +
                        std::to_string(level + 1) + ", the dialog shows none");
  level::need<engine::UiText>(object(), "Text").set_text(shown(lines, level));
}

}  // namespace game
