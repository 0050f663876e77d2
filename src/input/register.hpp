#pragma once

namespace game {

// Registers the touch-input scripts (once per process, from app::register_game).
void register_input_scripts();

}  // namespace game
