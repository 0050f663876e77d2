#pragma once
// The promotion config fetcher. Once, when its object first becomes active
// (and unless the preference flags "FullGame" or "RemoveAds" are set), it
// walks this chain, one download at a time, each step started by the last:
//
//   root config (mainPlistUrl)
//     -> more-games config ("IconLinks")
//     -> icons of the more-games apps not installed, one by one
//     -> interstitial config ("InterstitialLinks")
//     -> pictures of the interstitial apps not installed, one by one
//
// and fills the promotion catalogue of CrossPromotion. A failed config
// download, a config the reader cannot pair, a missing key or a count that
// is not a number ends the chain with one log line; nothing is retried.
// docs/promotion.md describes the configs for the people who write them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.hpp"
#include "platform/net/download.hpp"
#include "promotion/plist_reader.hpp"
#include "state/pref_keys.hpp"

namespace game {

// The steps of the chain, for the trace below.
enum class PromoStep { RootConfig, MoreGamesConfig, Icon, InterstitialConfig, Picture };
const char* to_string(PromoStep s);

// Watches the chain step by step (the promo-check command, tests and the
// chain benchmark install one; the game runs without). Every call happens on
// the main thread inside the step it reports.
class PromoTrace {
 public:
  virtual ~PromoTrace() = default;
  virtual void download_started(PromoStep, const std::string& /*url*/) {}
  virtual void download_finished(PromoStep, const engine::Download&) {}
  // `dict` is null when the reader failed, and then `error` says why.
  virtual void config_read(PromoStep, const std::string& /*body*/, const PlistDict* /*dict*/,
                           const PlistError* /*error*/) {}
  virtual void stored(const std::string& /*pref_key*/, const std::string& /*value*/) {}
  virtual void key_missing(PromoStep, const std::string& /*key*/) {}
  virtual void count_read(PromoStep, const std::string& /*text*/, std::optional<int> /*value*/) {}
  // An entry of a walk: taken into the catalogue, or left out as installed.
  virtual void entry(PromoStep, int /*number*/, const std::string& /*package*/,
                     bool /*installed*/) {}
  // A picture or icon after decoding; `decoded` false leaves the 1x1 texture.
  virtual void picture(PromoStep, int /*number*/, const std::string& /*url*/, bool /*decoded*/,
                       int /*width*/, int /*height*/) {}
  // The chain stopped: `complete` when the interstitial walk reached its end.
  virtual void chain_ended(bool /*complete*/, const std::string& /*why*/) {}
};

class GetSplashLink : public engine::Script {
 public:
  // --- settings (scene or deployment settings) ----------------------------------
  std::string mainPlistUrl;  // address of the root config; no default
  std::string InterstitialLinks = "InterstitialLinks";
  std::string NumberOfGames = "NumberOfGames";
  std::string IntCrossPromoFirst = "IntCrossPromoFirst";
  std::string Repeat{keys::repeat_interstitials.key};  // the config's key and the preference's
  std::string PortIntImage = "PortIntImage";
  std::string landIntImage = "landIntImage";
  std::string IconImage = "IconImage";
  // The preference keys the chain stores the interstitial flag and the counts under.
  std::string CPF{keys::cross_promo_first.key};
  std::string NOIG{keys::interstitial_games.key};
  std::string NOMG{keys::more_games.key};
  std::string PutYourMenuName = "01 Meniu";
  // Decoded memory (4 bytes a pixel) that all promotion pictures and icons
  // together may hold, in MiB. Each picture alone is limited to 4096x4096
  // (64 MiB); a config naming dozens of those would take gigabytes. A picture
  // past the budget stays the 1x1 placeholder (one log line) and the walk goes on.
  int pictureBudgetMiB = 128;

  static inline engine::Ref<GetSplashLink> getSplashLink;
  static inline bool moreGameDownloadingCcomplete = false;  // every icon has arrived
  static inline PromoTrace* trace = nullptr;                // not a scene setting

  // --- working state ---------------------------------------------------------------
  std::shared_ptr<engine::Download> www;  // the config download in flight
  PlistDict ratingDictionary;             // the config read last
  int myLocalCounter = 0;                 // entry the interstitial walk examines
  int moreGameLocalCounter = 0;           // entry the icon walk examines; never reset
  // Per more-games entry number: installed when ReadMoreGamesLink asked. The
  // icon walk skips by these answers instead of asking again, so an app
  // installed meanwhile cannot shift icons against moreGamePackages.
  std::vector<bool> moreGameInstalled;

  void awake() override;

  // The reader of the configs; uses no object state.
  static std::optional<PlistDict> manipulateXMLString(std::string_view xmlFile,
                                                      PlistError* error = nullptr) {
    return read_plist(xmlFile, error);
  }

  engine::Routine portLandCheck(std::string url);
  engine::Routine GetMoreGameUrl(std::string url);
  void ReadMoreGamesLink();
  engine::Routine GetInterstitialUrl(std::string url);
  void ReadAds();
  engine::Routine GetImage(std::string url);
  void CheckMoreImageToLoadOrNot();
  engine::Routine LoadMoreImage(std::string url);

  static void describe(engine::ClassBuilder<GetSplashLink>& c);

 private:
  std::shared_ptr<engine::Download> fetch(PromoStep step, const std::string& url);
  // Reads the finished config download into ratingDictionary; false (logged)
  // when the reader cannot pair it.
  bool read_config(PromoStep step);
  // The value of `key` in ratingDictionary; throws a logged-once error when absent.
  std::string lookup(PromoStep step, const std::string& key);
  void store(std::string_view key, const std::string& value);
  int read_count(PromoStep step, const std::string& pref_key);
  engine::SpriteRef make_picture(PromoStep step, int number, const engine::Download& dl,
                                 std::shared_ptr<engine::Texture> texture);
  // Pixels the catalogue's pictures may still take within pictureBudgetMiB.
  std::size_t pixels_left_in_budget() const;
  void end_chain(bool complete, const std::string& why);
  void start_interstitial_config();
  void examine_icons();
  void examine_ads();
};

}  // namespace game
