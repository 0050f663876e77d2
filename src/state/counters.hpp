#pragma once
// The player's counters in the preference store ("coins", "hints",
// "ScreenShot") are 32-bit ints that a player, a reward loop or an edited
// store can push to the end of the range. Adding past it must not wrap (a
// rich player turned broke) nor be undefined behaviour: the sum stops at the
// limit and one log line names the key.
#include <string_view>

namespace game {

// a + b, held at INT_MIN / INT_MAX instead of wrapping. `saturated` tells
// whether it was held.
int saturating_add(int a, int b, bool* saturated = nullptr);

// value + delta, held at the limit with the log line below naming `what`.
int add_within_limits(std::string_view what, int value, int delta);

// Adds `delta` to the int stored under `key` (absent reads as 0), writes the
// sum and returns it. A sum past the int range stays at its limit, with the
// log line "<key>: <old> + <delta> is past the counter's limit, kept at <limit>".
int add_to_counter(std::string_view key, int delta);

}  // namespace game
