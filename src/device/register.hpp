#pragma once

namespace game {

// Registers the device scripts: screenshots, sound switches, leaderboard,
// dialog helpers, the grown-ups' corner (once per process, from app::register_game).
void register_device_scripts();

}  // namespace game
