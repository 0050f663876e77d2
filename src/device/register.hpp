#pragma once
// Screenshots, sound switches, leaderboard and dialog helpers.
namespace game {
void register_device_scripts();
}
