#pragma once
// The only script that talks to the advertising network: banner,
// interstitial and rewarded video, and the rewards a video pays (one hint
// or 15 coins). When no video is ready a loaded interstitial stands in and
// pays when it closes. "removeAds" > 0 turns banner and interstitial off.
// The first copy to start survives every scene change; a later copy
// removes itself.
#include <memory>

#include "platform/api.hpp"
#include "platform/services/ads.hpp"

namespace game {

class AdManager : public engine::Script {
 public:
  static inline engine::Ref<AdManager> Instance;  // the surviving ad manager

  std::string banner_ID;
  std::string inter_ID;
  std::string video_ID;

  void start() override;

  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  bool IsRewardLoaded();
  void ShowInterstitial();
  void ShowRewardAD();
  void HideAdmobBanner();
  void ShowAdmobBanner();
  void HideAd();
  void LoadAllADS();

  // Banner events.
  void HandleAdLoaded();
  void HandleAdFailedToLoad(std::string message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  // Interstitial events (also those of an interstitial already replaced).
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(std::string message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  // Rewarded-video events.
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(std::string message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded();
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();

  static constexpr int kCoinReward = 15;
  static void describe(engine::ClassBuilder<AdManager>& c);

 private:
  void Load();  // timed call: on to build index 1
  engine::AdRequest createAdRequest();
  void RewardPlayer();

  std::shared_ptr<engine::BannerView> bannerView;
  std::shared_ptr<engine::InterstitialAd> interstitial;
  engine::RewardedVideo* AdMobRewardAD = nullptr;  // the network's one video, owned by it
};

}  // namespace game
