#pragma once

namespace game {

// Registers the cross-promotion scripts (once per process, from app::register_game).
void register_promotion_scripts();

}  // namespace game
