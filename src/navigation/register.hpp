#pragma once

namespace game {

// Registers the navigation scripts: consent, selection, scene buttons, exit dialogs.
void register_navigation_scripts();

}  // namespace game
