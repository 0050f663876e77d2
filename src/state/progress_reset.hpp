#pragma once
// What "reset progress" in the grown-ups' corner clears: the player's coins,
// hints and opened levels, and whatever else is listed here. Settings (the
// switches, the volumes, consent) and the camera roll are kept, and so is
// the screenshot counter, so that new photos never overwrite old ones.
#include <array>
#include <string_view>

#include "state/pref_keys.hpp"

namespace game {

// Progress keys by name.
inline constexpr std::array<std::string_view, 2> kProgressKeys = {keys::coins.key, keys::hints.key};
// Progress keys by the start of their name: the per-level records (each
// level's best stars). A new kind of record is cleared by adding its prefix.
inline constexpr std::array<std::string_view, 1> kProgressKeyPrefixes = {keys::kStarsPrefix};

// True for a progress key: listed above, or a level's unlock flag (a key
// that is a level number, keys::level_name).
bool is_progress_key(std::string_view key);

// Removes every progress key from the store in one commit; the number removed
// (0 and a log line when the store refused).
int reset_progress();

}  // namespace game
