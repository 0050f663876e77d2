#pragma once
// The game's keys in the preference store, one constant each, so that a key
// is spelled once and read and written with its type. A key here is part of
// the player's saved data: renaming one loses what players stored under it.
#include <string_view>

#include "platform/api.hpp"
#include "state/counters.hpp"

namespace game {

// An int preference.
struct IntPref {
  std::string_view key;
  int get(int def = 0) const { return engine::prefs().get_int(key, def); }
  void set(int value) const { engine::prefs().set_int(key, value); }
  bool stored() const { return engine::prefs().has_key(key); }
  // Adds `delta`, held at the int range's limits (counters.hpp); the new value.
  int add(int delta) const { return add_to_counter(key, delta); }
};

namespace keys {
inline constexpr IntPref coins{"coins"};  // the player's coins
inline constexpr IntPref hints{"hints"};  // hints the player owns
// The music switch: 1 when the player switched music (and the level's sounds) off.
inline constexpr IntPref music{"music"};
inline constexpr IntPref sound{"sound"};  // the sound switch: 1 when off
}  // namespace keys

}  // namespace game
