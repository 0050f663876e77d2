/*
 * Gathers the engine headers, gives two enums their printable names and adds shortcuts into the
 * current world.
 */
#pragma once
// Everything a game script needs from the platform, in one include.
#include "platform/core/components.hpp"
#include "platform/core/world.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/script.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/services.hpp"

namespace engine {

template <>
struct EnumNames<TouchPhase> {
  static constexpr std::array<const char*, 5> names{"Began", "Moved", "Stationary", "Ended",
                                                    "Cancelled"};
};
template <>
struct EnumNames<Orientation> {
  static constexpr std::array<const char*, 5> names{
      "Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight", "AutoRotation"};
};

// These look the world up on every call and keep nothing themselves. Time comes back const, so
// scripts can read the clock through it but not set it.
inline PrefStore& prefs() { return world().services().prefs(); }
inline Input& input() { return world().input(); }
inline const Time& time() { return world().time(); }

}  // namespace engine
