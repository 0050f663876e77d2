#pragma once

namespace game {

// Registers the shared-state scripts (once per process, from app::register_game).
void register_state_scripts();

}  // namespace game
