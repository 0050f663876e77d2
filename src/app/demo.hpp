#pragma once
// The headless demo: the game played from its first scene to its last level
// with no window, as a player would — the consent ticked and accepted, the
// splash waited out, the menu's play button pressed, level 1 chosen, and
// every level solved by its replay script (assets/levels/replay/level-NN.txt,
// driver commands) and left through the win dialog's next button.
#include <iosfwd>

#include "app/options.hpp"

namespace app {

// True when a desktop window can be opened: this build has the desktop
// backend and the environment names a display that SDL would use.
bool display_available();

// Plays the demo on the device folder `opts.device_root`, or on a fresh one
// made for it, and writes a screenshot per level into `opts.shots` (default:
// a folder inside the device folder). Progress goes to `out`, one line per
// level; the game's log goes to a file in the device folder. Returns 0 when
// every level was won, 1 when one was not, 2 when the game could not start.
int run_demo(const Options& opts, std::ostream& out);

}  // namespace app
