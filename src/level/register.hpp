#pragma once

namespace game {

// Registers the scripts of the level scene (once per process, from app::register_game).
void register_level_scripts();

}  // namespace game
