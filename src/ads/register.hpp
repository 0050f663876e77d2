#pragma once

namespace game {

// Registers the ad scripts (once per process, from app::register_game).
void register_ads_scripts();

}  // namespace game
