#pragma once

namespace game {

// Registers the navigation scripts: consent, selection, scene buttons, exit
// dialogs (once per process, from app::register_game).
void register_navigation_scripts();

}  // namespace game
