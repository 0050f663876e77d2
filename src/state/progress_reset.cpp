/*
 * Sorts the store's keys with is_progress_key and removes the matches in one call; the store is
 * saved and the count logged after that call succeeds.
 */
#include "state/progress_reset.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace game {

bool is_progress_key(std::string_view key) {
  if (std::find(kProgressKeys.begin(), kProgressKeys.end(), key) != kProgressKeys.end())
    return true;
  for (std::string_view prefix : kProgressKeyPrefixes)
    if (key.substr(0, prefix.size()) == prefix) return true;
  // One to four digits make a level number: "12" matches, "12345" does not. The empty key needs
  // its own check because all_of is true for it.
  return !key.empty() && key.size() <= 4 && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

int reset_progress() {
  std::vector<std::string> gone;
  for (std::string& key : engine::prefs().keys())
    if (is_progress_key(key)) gone.push_back(std::move(key));
  if (!engine::prefs().remove(gone)) return 0;
  engine::prefs().save();  // a reset the player confirmed must not come back after a crash
  engine::log().write("progress: reset (" + std::to_string(gone.size()) +
                      " keys cleared; settings and photos kept)");
  return static_cast<int>(gone.size());
}

}  // namespace game
