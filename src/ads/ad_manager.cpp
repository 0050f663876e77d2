#include "ads/ad_manager.hpp"

#include "state/app_state.hpp"
#include "state/counters.hpp"
#include "state/pref_keys.hpp"

namespace game {

namespace {

engine::AdNetwork& network() { return engine::world().services().ads(); }

// Event handlers reach the ad manager through a handle: an ad object can
// outlive its manager (engine teardown), and a dead handle drops the event.
template <class... A>
auto relay(engine::Ref<AdManager> self, void (AdManager::*handler)(A...)) {
  // The lambda holds the handle by value and resolves it at each event, so it never relies on a
  // manager pointer taken at wiring time.
  return [self, handler](const auto&... args) {
    if (AdManager* m = self.get()) (m->*handler)(args...);
  };
}

// A template, so one body serves the banner, the interstitial and the rewarded video, which offer
// the same five events. Callers wire before they load, so an event raised during the load already
// finds its handler.
template <class Unit>
void wire_common(Unit& unit, engine::Ref<AdManager> self, void (AdManager::*loaded)(),
                 void (AdManager::*failed)(std::string), void (AdManager::*opened)(),
                 void (AdManager::*closed)(), void (AdManager::*left)()) {
  unit.OnAdLoaded = relay(self, loaded);
  unit.OnAdFailedToLoad = relay(self, failed);
  unit.OnAdOpening = relay(self, opened);
  unit.OnAdClosed = relay(self, closed);
  unit.OnAdLeavingApplication = relay(self, left);
}

}  // namespace

// The first copy sets itself up. A later one finds Instance set, removes its whole object and
// returns before it can wire the shared video to itself or schedule another scene change.
void AdManager::start() {
  if (Instance) {
    engine::world().destroy(object());
    return;
  }
  Instance = this;
  // Load changes the scene two seconds later. If the manager went with the old scene, its handle
  // would die and relay would drop each later ad event, rewards included.
  engine::world().keep_across_scenes(object());

  // The string matches the name describe registers for Load. The scene change waits for the time
  // only, not for an ad.
  invoke_later("Load", 2.0f);
  // The callback is empty, so the requests below don't wait for initialization to report back.
  network().initialize([] {});

  AdMobRewardAD = &network().rewarded_video();
  const engine::Ref<AdManager> self(this);
  wire_common(*AdMobRewardAD, self, &AdManager::HandleRewardBasedVideoLoaded,
              &AdManager::HandleRewardBasedVideoFailedToLoad,
              &AdManager::HandleRewardBasedVideoOpened, &AdManager::HandleRewardBasedVideoClosed,
              &AdManager::HandleRewardBasedVideoLeftApplication);
  AdMobRewardAD->OnAdStarted = relay(self, &AdManager::HandleRewardBasedVideoStarted);
  // The reward's type and amount are not read.
  AdMobRewardAD->OnAdRewarded = [self](const engine::Reward&) {
    if (AdManager* m = self.get()) m->HandleRewardBasedVideoRewarded();
  };

  // Buying off ads skips these two loads only; the rewarded video is requested either way.
  if (keys::remove_ads.get() <= 0) {
    RequestBanner();
    RequestInterstitial();
  }
  RequestRewardBasedVideo();
}

void AdManager::Load() { engine::world().load_scene(1); }

// All three kinds of load take their request from here, so the child-directed setting applies to
// each of them.
engine::AdRequest AdManager::createAdRequest() {
  engine::AdRequest request;
  request.set_child_directed(true).extra("color_bg", "9B30FF");
  return request;
}

void AdManager::RequestBanner() {
  // The banner this replaces is left as it is, handlers and all.
  bannerView =
      network().create_banner(banner_ID, engine::AdSize::SmartBanner, engine::AdPosition::Bottom);
  wire_common(*bannerView, engine::Ref<AdManager>(this), &AdManager::HandleAdLoaded,
              &AdManager::HandleAdFailedToLoad, &AdManager::HandleAdOpened,
              &AdManager::HandleAdClosed, &AdManager::HandleAdLeftApplication);
  bannerView->load(createAdRequest());
}

void AdManager::RequestInterstitial() {
  // A replaced interstitial still on screen keeps reporting its close here.
  interstitial = network().create_interstitial(inter_ID);
  wire_common(*interstitial, engine::Ref<AdManager>(this), &AdManager::HandleInterstitialLoaded,
              &AdManager::HandleInterstitialFailedToLoad, &AdManager::HandleInterstitialOpened,
              &AdManager::HandleInterstitialClosed, &AdManager::HandleInterstitialLeftApplication);
  interstitial->load(createAdRequest());
}

void AdManager::RequestRewardBasedVideo() {
  // Covers a request made before start has fetched the video.
  if (!AdMobRewardAD) AdMobRewardAD = &network().rewarded_video();
  AdMobRewardAD->load(createAdRequest(), video_ID);
}

// Checks the same two sources in the same order as ShowRewardAD, so true means that method has an
// ad to try, though the network may still refuse to show it.
bool AdManager::IsRewardLoaded() {
  if (AdMobRewardAD && AdMobRewardAD->is_loaded()) return true;
  return interstitial && interstitial->is_loaded();
}

void AdManager::ShowInterstitial() {
  // Read again at each call because the key can change after start, when an interstitial may
  // already be loaded.
  if (keys::remove_ads.get() > 0) return;
  if (interstitial && interstitial->is_loaded()) {
    interstitial->show();
    // Loads the next one at once. The one on screen reports to the same handlers, though the
    // member now points at its replacement.
    RequestInterstitial();
  }
}

void AdManager::ShowRewardAD() {
  if (AdMobRewardAD && AdMobRewardAD->is_loaded()) {
    // Nothing is paid here; the reward waits for the video's rewarded event.
    AdMobRewardAD->show();
  } else if (interstitial && interstitial->is_loaded()) {
    // Only a stand-in that really went up may pay at its close. The network
    // refuses a show while another ad is on screen (the load stays unused);
    // setting the flag then would make that other ad's close, or the next
    // ordinary interstitial's, pay a reward nobody watched for.
    interstitial->show();
    if (!interstitial->is_loaded()) AppController::RewardInterstitial = true;
    // Must follow the check above: it replaces the member, and is_loaded would then describe the
    // new ad instead of the one just shown.
    RequestInterstitial();
  } else {
    engine::log().write("No video avaible!");
  }
}

// A nonzero RewardKey pays one hint; zero pays 15 coins and closes the video dialog, if that
// object still exists. Both ad kinds are then requested again for the next reward.
void AdManager::RewardPlayer() {
  if (GameManager::RewardKey != 0) {
    keys::hints.add(1);
  } else {
    keys::coins.add(kCoinReward);
    if (engine::SceneObject* dialog = AppController::videodialouge.get()) dialog->set_active(false);
  }
  RequestRewardBasedVideo();
  RequestInterstitial();
}

void AdManager::ShowAdmobBanner() {
  // Builds a new banner on each call, so bannerView is set before show, which doesn't wait for the
  // load to finish.
  RequestBanner();
  bannerView->show();
}

void AdManager::HideAdmobBanner() {
  if (bannerView) bannerView->hide();
}

void AdManager::HideAd() {
  // Destroys the banner but keeps the pointer, which stays set until the next RequestBanner.
  if (bannerView) bannerView->destroy();
}

void AdManager::LoadAllADS() {
  RequestRewardBasedVideo();
  RequestInterstitial();
}

// --- event handlers ------------------------------------------------------------

void AdManager::HandleAdLoaded() { engine::log().write("HandleAdLoaded event received."); }
void AdManager::HandleAdFailedToLoad(std::string message) {
  engine::log().write("HandleFailedToReceiveAd event received with message: " + message);
}
void AdManager::HandleAdOpened() { engine::log().write("HandleAdOpened event received"); }
void AdManager::HandleAdClosed() { engine::log().write("HandleAdClosed event received"); }
void AdManager::HandleAdLeftApplication() {
  engine::log().write("HandleAdLeftApplication event received");
}

void AdManager::HandleInterstitialLoaded() {
  engine::log().write("HandleInterstitialLoaded event received.");
}
// Only logs, with no retry. Another load needs a new call to RequestInterstitial, such as through
// LoadAllADS or RewardPlayer.
void AdManager::HandleInterstitialFailedToLoad(std::string message) {
  engine::log().write("HandleInterstitialFailedToLoad event received with message: " + message);
}
void AdManager::HandleInterstitialOpened() {
  engine::log().write("HandleInterstitialOpened event received");
}
void AdManager::HandleInterstitialClosed() {
  if (AppController::RewardInterstitial) {
    RewardPlayer();
    AppController::RewardInterstitial = false;
  }
  engine::log().write("HandleInterstitialClosed event received");
}
void AdManager::HandleInterstitialLeftApplication() {
  engine::log().write("HandleInterstitialLeftApplication event received");
}

void AdManager::HandleRewardBasedVideoLoaded() {
  engine::log().write("Admob vorel HandleRewardBasedVideoLoaded event received.");
}
void AdManager::HandleRewardBasedVideoFailedToLoad(std::string message) {
  engine::log().write(
      "Admob vorel HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  engine::log().write("AdMob Rewarded Video Failed to Load");
}
void AdManager::HandleRewardBasedVideoOpened() {
  engine::log().write("Admob vorel HandleRewardBasedVideoOpened event received");
}
void AdManager::HandleRewardBasedVideoStarted() {
  engine::log().write("Admob vorel HandleRewardBasedVideoStarted event received");
}
// The video pays here and not in its close handler, so closing it without this event earns
// nothing.
void AdManager::HandleRewardBasedVideoRewarded() {
  RequestRewardBasedVideo();
  RewardPlayer();
}
void AdManager::HandleRewardBasedVideoClosed() {
  engine::log().write("Admob vorel HandleRewardBasedVideoClosed event received");
}
void AdManager::HandleRewardBasedVideoLeftApplication() {
  engine::log().write("Admob vorel HandleRewardBasedVideoLeftApplication event received");
}

// Ad events use member pointers and don't depend on these strings, but the timed call in start
// names Load by its string, so the two must change together.
void AdManager::describe(engine::ClassBuilder<AdManager>& c) {
  using A = AdManager;
  c.static_field("Instance", &A::Instance)
      .field("banner_ID", &A::banner_ID)
      .field("inter_ID", &A::inter_ID)
      .field("video_ID", &A::video_ID)
      .method("RequestBanner", &A::RequestBanner)
      .method("RequestInterstitial", &A::RequestInterstitial)
      .method("RequestRewardBasedVideo", &A::RequestRewardBasedVideo)
      .method("IsRewardLoaded", &A::IsRewardLoaded)
      .method("ShowInterstitial", &A::ShowInterstitial)
      .method("ShowRewardAD", &A::ShowRewardAD)
      .method("HideAdmobBanner", &A::HideAdmobBanner)
      .method("ShowAdmobBanner", &A::ShowAdmobBanner)
      .method("HideAd", &A::HideAd)
      .method("LoadAllADS", &A::LoadAllADS)
      .method("Load", &A::Load)
      .method("HandleAdLoaded", &A::HandleAdLoaded)
      .method("HandleAdFailedToLoad", &A::HandleAdFailedToLoad)
      .method("HandleAdOpened", &A::HandleAdOpened)
      .method("HandleAdClosed", &A::HandleAdClosed)
      .method("HandleAdLeftApplication", &A::HandleAdLeftApplication)
      .method("HandleInterstitialLoaded", &A::HandleInterstitialLoaded)
      .method("HandleInterstitialFailedToLoad", &A::HandleInterstitialFailedToLoad)
      .method("HandleInterstitialOpened", &A::HandleInterstitialOpened)
      .method("HandleInterstitialClosed", &A::HandleInterstitialClosed)
      .method("HandleInterstitialLeftApplication", &A::HandleInterstitialLeftApplication)
      .method("HandleRewardBasedVideoLoaded", &A::HandleRewardBasedVideoLoaded)
      .method("HandleRewardBasedVideoFailedToLoad", &A::HandleRewardBasedVideoFailedToLoad)
      .method("HandleRewardBasedVideoOpened", &A::HandleRewardBasedVideoOpened)
      .method("HandleRewardBasedVideoStarted", &A::HandleRewardBasedVideoStarted)
      .method("HandleRewardBasedVideoRewarded", &A::HandleRewardBasedVideoRewarded)
      .method("HandleRewardBasedVideoClosed", &A::HandleRewardBasedVideoClosed)
      .method("HandleRewardBasedVideoLeftApplication", &A::HandleRewardBasedVideoLeftApplication);
}

}  // namespace game
