// The typed preference keys read and write the names players' stored files
// already hold: a renamed constant would silently lose what they saved.
#include "state/pref_keys.hpp"

#include "support/engine_probe.hpp"

namespace coretest {
namespace {

TEST_F(CoreWorld, TypedKeysUseTheStoredNames) {
  make();
  auto& prefs = engine::prefs();
  // A level's key is its map object's name: the level's number from 1.
  const std::string first_level = game::keys::level_name(0);
  // level_name counts from 0 and the stored name from 1, so index 11 gives "12" and its stars key
  // "Stars12". The twelfth level covers a two-digit name.
  const std::string twelfth_level = game::keys::level_name(11);
  const std::string first_stars = game::keys::stars_name(first_level);
  const std::string twelfth_stars = game::keys::stars_name(twelfth_level);
  // The names on the right are spelled out by hand; taking them from the constants would pass
  // whatever those held. "removeAds" and "RemoveAds" are two separate keys that differ only in
  // case.
  const std::vector<std::pair<game::IntPref, const char*>> ints = {
      {game::keys::coins, "coins"},
      {game::keys::hints, "hints"},
      {game::keys::music, "music"},
      {game::keys::sound, "sound"},
      {game::keys::screenshot_number, "ScreenShot"},
      {game::keys::best_score, "BestScore"},
      {game::keys::first_start, "stime"},
      {game::keys::consent_accepted, "Accepted"},
      {game::keys::rate_us_done, "RateUs"},
      {game::keys::show_rate_us, "ShowRateUS"},
      {game::keys::rated, "Rated"},
      {game::keys::remove_ads, "removeAds"},
      {game::keys::full_game, "FullGame"},
      {game::keys::promo_remove_ads, "RemoveAds"},
      {game::keys::level(first_level), "1"},
      {game::keys::level(twelfth_level), "12"},
      {game::keys::stars(first_stars), "Stars1"},
      {game::keys::stars(twelfth_stars), "Stars12"},
  };
  // Each key gets a number of its own, 101 for the first and 102 for the next, so a key that read
  // another one's entry would return the wrong value.
  int value = 100;
  for (const auto& [key, stored] : ints) {
    SCOPED_TRACE(stored);
    prefs.set_int(stored, ++value);  // as an earlier build wrote it
    EXPECT_TRUE(key.stored());
    EXPECT_EQ(key.get(), value);
    // The negated value differs from the one stored above, so a write that went to another name
    // would leave the old number here and fail the check.
    key.set(-value);
    EXPECT_EQ(prefs.get_int(stored), -value);
  }
  const std::vector<std::pair<game::TextPref, const char*>> texts = {
      {game::keys::interstitial_link, "InterstitialLink"},
      {game::keys::icon_links, "IconLinks"},
      {game::keys::cross_promo_first, "CPF"},
      {game::keys::repeat_interstitials, "Repeat"},
      {game::keys::interstitial_games, "NumberOfInterstitialGamesVar"},
      {game::keys::more_games, "NumberOfMoreGamesVar"},
  };
  for (const auto& [key, stored] : texts) {
    SCOPED_TRACE(stored);
    // These switches are stored as text, so both words are tried: "true" must read as true and
    // "false" as false.
    prefs.set_string(stored, "true");
    EXPECT_TRUE(key.is_true());
    key.set("false");
    EXPECT_EQ(prefs.get_string(stored), "false");
    EXPECT_FALSE(key.is_true());
  }
  // 0.25 has an exact binary form, so comparing floats for equality is sound here.
  prefs.set_float("soundValue", 0.25f);
  EXPECT_EQ(game::keys::dialog_volume.get(), 0.25f);
}

}  // namespace
}  // namespace coretest
