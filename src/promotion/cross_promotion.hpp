#pragma once
// The cross-promotion display object and the promotion catalogue it draws
// from. The catalogue (the lists and counters below) is class-wide so that
// the config fetcher (get_splash_link.hpp) can fill it while the custom
// interstitial and the more-games panel read it, whatever scene is showing.
//
// Scene layout below the display object, by child index:
//   child 1  the promotion banner slot (only ever switched off here)
//   child 2  the custom interstitial: a full-screen Image whose override
//            sprite shows the picture; its controls call ClickInterstitial
//            (the picture) and CancelInterstitial (the close control)
#include <string>
#include <vector>

#include "platform/api.hpp"

namespace game {

class CrossPromotion : public engine::Script {
 public:
  // --- the promotion catalogue -------------------------------------------------
  // Apps for the custom interstitial, config order, installed apps left out;
  // one entry longer than interstitalLinks while that entry's picture downloads.
  static inline std::vector<std::string> interstitialPackages;
  static inline std::vector<engine::SpriteRef> interstitalLinks;  // picture i shows package i
  // While the interstitial walk runs: the config's entry count; afterwards the
  // number of pictures; 0 or less switches the custom interstitial off.
  static inline int totalInterstitialLinks = 0;
  static inline std::vector<std::string> moreGamePackages;     // complete before the first icon
  static inline std::vector<engine::SpriteRef> moreGameLinks;  // icon i belongs to package i
  static inline int totalMoreGamesLinks = 0;     // the config's count, installed apps included
  static inline int linkNumber = 0;              // the position prepared, shown or tapped
  static inline engine::Ref<CrossPromotion> cp;  // the latest display object created
  static inline engine::SpriteRef LoadedInst;    // the picture prepared for the next showing

  engine::Ref<engine::SceneObject> rateUsDB;  // the rate-us dialog

  // True when an app with this package name is installed and can be launched
  // (the package manager has a launch intent for it), asked through the Java
  // bridge. A failing launch-intent call counts as not installed.
  static bool IsAppInstalled(std::string bundleID);

  void awake() override;
  void update() override;

  void ShowInterstitial();
  void RequestInterstitial();
  bool InterstitialIsLoaded();
  bool InterstitialShowing();
  void ClickInterstitial();
  void CancelInterstitial();
  void HideInterstitial();
  void UpdateIntList(int index);
  void HideBanner();

  void ShowRateUsDB();
  void CloseRateUsDB();

  static void describe(engine::ClassBuilder<CrossPromotion>& c);

 private:
  void LoadingInterstitial();
  void ShowCustomInterstitial();
  void ShowBannerOutsideMenu();

  static inline bool InterstitialShowed = false;  // the custom interstitial is on screen
};

// Opens "market://details?id=" + package through the platform's URL opening
// (never a shell, whatever the package name holds). False when refused.
bool open_store_page(const std::string& package);

// Sets the volume of every audio source on an object active in the hierarchy.
void set_active_audio_volume(float volume);

}  // namespace game
