#pragma once
// The game's keys in the preference store, one constant each, so that a key
// is spelled once and read and written with its type. A key here is part of
// the player's saved data: renaming one loses what players stored under it.
// Keys are compared byte for byte, so "removeAds" and "RemoveAds" are two.
#include <string>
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

// A float preference.
struct FloatPref {
  std::string_view key;
  float get() const { return engine::prefs().get_float(key); }
  void set(float value) const { engine::prefs().set_float(key, value); }
};

// A text preference.
struct TextPref {
  std::string_view key;
  std::string get() const { return engine::prefs().get_string(key); }
  void set(std::string_view value) const { engine::prefs().set_string(key, value); }
  // The promotion configs' flags are the texts "true" and "false".
  bool is_true() const { return get() == "true"; }
};

namespace keys {

// The player's progress and settings.
inline constexpr IntPref coins{"coins"};  // the player's coins
inline constexpr IntPref hints{"hints"};  // hints the player owns
// The music switch: 1 when the player switched music (and the level's sounds) off.
inline constexpr IntPref music{"music"};
inline constexpr IntPref sound{"sound"};  // the sound switch: 1 when off
// The volume of a level's win or lose dialog sound (absent: 0, silent).
inline constexpr FloatPref dialog_volume{"soundValue"};
// The number in the next screenshot's file name; saved at once with each shot.
inline constexpr IntPref screenshot_number{"ScreenShot"};
inline constexpr IntPref best_score{"BestScore"};  // reported to the leaderboard

// A level's unlock flag (1 once it is open) is stored under the name of the
// level's object on the map, its number counted from 1 ("1", "2", ...).
// `name` must outlive the IntPref.
inline IntPref level(std::string_view name) { return IntPref{name}; }
// That name for the level at `index` (0-based) on the map.
inline std::string level_name(int index) { return std::to_string(index + 1); }
// The most stars (1 to 3) a level's right answer has earned, 0 while it is
// unsolved, under "Stars" and the level's name: "Stars1", "Stars2", ...
// `key` (from stars_name) must outlive the IntPref.
inline constexpr int kMostStars = 3;
inline constexpr std::string_view kStarsPrefix = "Stars";
inline std::string stars_name(std::string_view level) {
  return std::string(kStarsPrefix) + std::string(level);
}
inline IntPref stars(std::string_view key) { return IntPref{key}; }

// Start-up and consent.
// Written (1) and saved at the very first start; only its presence counts.
inline constexpr IntPref first_start{"stime"};
inline constexpr IntPref consent_accepted{"Accepted"};  // 1 accepted, 0 declined

// The rate-us and quit dialogs (written by a deployment, never by the game).
inline constexpr IntPref rate_us_done{"RateUs"};      // not 0: the back key offers quitting
inline constexpr IntPref show_rate_us{"ShowRateUS"};  // 1: offer the rate-us dialog ...
inline constexpr IntPref rated{"Rated"};              // ... while this is 0

// Ads and promotion switches (written by a deployment or a purchase).
inline constexpr IntPref remove_ads{"removeAds"};  // > 0: no banner, no interstitial
// Either one set: the promotion configs are not fetched.
inline constexpr IntPref full_game{"FullGame"};
inline constexpr IntPref promo_remove_ads{"RemoveAds"};

// What the promotion chain stores from its configs. The chain's scene
// fields hold the names of the keys it writes; these are their defaults.
inline constexpr TextPref interstitial_link{"InterstitialLink"};  // interstitial config address
inline constexpr TextPref icon_links{"IconLinks"};                // more-games config address
inline constexpr TextPref cross_promo_first{"CPF"};        // "true": the cross-promotion goes first
inline constexpr TextPref repeat_interstitials{"Repeat"};  // "true": the rotation repeats
inline constexpr TextPref interstitial_games{"NumberOfInterstitialGamesVar"};  // a count, as text
inline constexpr TextPref more_games{"NumberOfMoreGamesVar"};                  // a count, as text

}  // namespace keys

}  // namespace game
