/*
 * Shows the game's own full-screen promotion pictures, opens the promoted app's store page when
 * one is tapped, and hands over to the ad manager when no picture is ready. Preparing and showing
 * are separate steps: a request puts the picture at linkNumber into LoadedInst, a later show
 * consumes it, and tapping or closing moves linkNumber on and requests the next. The catalogue is
 * static and can still be filling while these methods run, so positions are checked against the
 * lists themselves and not just against the total.
 */
#include "promotion/cross_promotion.hpp"

#include "ads/ad_manager.hpp"
#include "promotion/get_splash_link.hpp"
#include "state/app_state.hpp"
#include "state/pref_keys.hpp"
#include "platform/services/java.hpp"

namespace game {

namespace {

constexpr const char* kStorePrefix = "market://details?id=";

// Stopping at an inactive object skips its whole subtree too, so sources below it keep the volume
// they had.
void set_volume_below(engine::SceneObject& o, float volume) {
  if (!o.active_in_hierarchy()) return;
  for (auto& c : o.components())
    if (auto* a = dynamic_cast<engine::AudioSource*>(c.get())) a->volume = volume;
  for (auto* child : o.children()) set_volume_below(*child, volume);
}

void enable_main_listener() {
  // A scene without a main camera has no listener to switch back on.
  if (auto* cam = engine::world().main_camera()) cam->listenerEnabled = true;
}

}  // namespace

bool open_store_page(const std::string& package) {
  return engine::world().services().open_url(kStorePrefix + package);
}

void set_active_audio_volume(float volume) {
  // Snapshot: nothing here changes the hierarchy, but the roots list is the
  // engine's and may be compacted between frames.
  const std::vector<engine::SceneObject*> roots = engine::world().roots();
  for (auto* r : roots) set_volume_below(*r, volume);
}

bool CrossPromotion::IsAppInstalled(std::string bundleID) {
  engine::JavaClass player(engine::kPlayerClass);
  engine::JavaObject activity = player.get_static("currentActivity");
  engine::JavaObject packageManager = activity.call("getPackageManager");
  if (!AppControllerAds::PutOffLogs) engine::log().write(" ********LaunchOtherApp ");
  try {
    // Only this lookup is inside the try: an exception from fetching the activity or the package
    // manager above goes to the caller instead of counting as not installed.
    engine::JavaObject launchIntent =
        packageManager.call("getLaunchIntentForPackage", {engine::JavaValue(bundleID)});
    engine::log().write("App Is Installed");
    return !launchIntent.is_null();
  } catch (const std::exception& e) {
    engine::log().write(std::string("exception") + e.what());
    return false;
  }
}

void CrossPromotion::awake() {
  engine::world().keep_across_scenes(object());
  cp = this;
}

// Back acts as the close control, half a second late; until CancelInterstitial runs, the picture
// stays up and InterstitialShowed stays true.
void CrossPromotion::update() {
  if (engine::input().key_down(engine::Key::Back) && InterstitialShowing())
    invoke_later("CancelInterstitial", 0.5f);
  if (AppControllerAds::isAdMobBannerShowing) HideBanner();
}

// Prepares the picture for linkNumber without showing it. The result is left in LoadedInst, and
// the early returns leave LoadedInst as it was.
void CrossPromotion::RequestInterstitial() {
  if (totalInterstitialLinks <= 0) return;
  // Equality means the position has moved past the last app: with a total of 2, positions 0 and 1
  // are used and 2 lands here. With repeat on it wraps to 0; with repeat off the total becomes 0,
  // so later requests stop at the test above.
  if (linkNumber == totalInterstitialLinks) {
    if (!keys::repeat_interstitials.is_true()) {
      engine::log().write("Repeat is offf");
      totalInterstitialLinks = 0;
      engine::log().write("Function is no called");
      return;
    }
    engine::log().write("Repeat is On");
    linkNumber = 0;
  }
  const auto at = static_cast<std::size_t>(linkNumber);
  // The total can run ahead of the list during the download walk. With a total of 5 but only 2
  // packages known, position 2 passes the test above and is caught here. The sign is tested on
  // linkNumber because a negative value turns into a huge unsigned one in at.
  if (linkNumber < 0 || at >= interstitialPackages.size()) {
    engine::log().write("RequestInterstitial: no promoted app at position " +
                        std::to_string(linkNumber) + " of " +
                        std::to_string(interstitialPackages.size()));
    return;
  }
  if (at >= interstitalLinks.size()) {
    // Its picture is still downloading: nothing to prepare, and dropping the
    // app now would leave the picture on its way without a package. The
    // position is asked about again when it next comes up.
    engine::log().write("RequestInterstitial position " + std::to_string(linkNumber) +
                        ": its picture has not arrived yet");
    return;
  }
  engine::log().write("RequestInterstitial position " + std::to_string(linkNumber) + " " +
                      interstitialPackages[at]);
  // The app may have been installed since the catalogue was filled, so it is asked about again.
  // UpdateIntList drops it and calls back into this method.
  if (IsAppInstalled(interstitialPackages[at])) {
    UpdateIntList(linkNumber);
  } else {
    LoadingInterstitial();
  }
}

void CrossPromotion::LoadingInterstitial() {
  // Cleared first, so a position without a picture leaves nothing loaded instead of the previous
  // app's picture.
  LoadedInst = nullptr;
  if (linkNumber >= 0 && static_cast<std::size_t>(linkNumber) < interstitalLinks.size())
    LoadedInst = interstitalLinks[static_cast<std::size_t>(linkNumber)];
}

void CrossPromotion::UpdateIntList(int index) {
  // The two lists stay parallel: only a position with both its package and
  // its picture is dropped; one whose picture is still downloading stays.
  if (index >= 0 && static_cast<std::size_t>(index) < interstitalLinks.size() &&
      static_cast<std::size_t>(index) < interstitialPackages.size()) {
    // Both erases use the same index, which keeps picture i beside package i.
    interstitalLinks.erase(interstitalLinks.begin() + index);
    interstitialPackages.erase(interstitialPackages.begin() + index);
  } else {
    engine::log().write("UpdateIntList: position " + std::to_string(index) +
                        " has no package with a picture to remove");
  }
  // While a picture downloads the walk is running, and the total is the
  // config's entry count that bounds it: cutting it to the pictures so far
  // would end the walk early. The walk sets the total when it ends.
  const bool walk_running = interstitialPackages.size() > interstitalLinks.size();
  // With 3 packages and 2 pictures, a removal leaves 2 and 1: still uneven, so the total stays.
  // With 3 and 3 it leaves 2 and 2, and the total becomes 2.
  if (!walk_running) totalInterstitialLinks = static_cast<int>(interstitalLinks.size());
  engine::log().write("UpdateIntList removed position " + std::to_string(index) + ", " +
                      std::to_string(totalInterstitialLinks) + " left");
  // After an erase at linkNumber the next app has moved into that position, so linkNumber is not
  // advanced. Take A, B and C with linkNumber 1: if B is installed, the lists become A and C, and
  // position 1 is now C. Each round of this mutual recursion removes an entry, so it ends.
  RequestInterstitial();
}

bool CrossPromotion::InterstitialIsLoaded() { return LoadedInst != nullptr; }

bool CrossPromotion::InterstitialShowing() { return InterstitialShowed; }

void CrossPromotion::ShowInterstitial() {
  if (keys::cross_promo_first.is_true()) {
    if (InterstitialIsLoaded()) {
      ShowCustomInterstitial();
      return;
    }
    // A picture prepared here waits for a later call; this one still goes to the ad manager, or
    // shows nothing while an AdMob interstitial is loading.
    RequestInterstitial();
    if (AppControllerAds::isAdmobIntLoading) return;
  }
  AdManager::Instance->ShowInterstitial();
}

void CrossPromotion::ShowCustomInterstitial() {
  try {
    if (!LoadedInst) return;
    // Muted while the picture is up; ClickInterstitial and CancelInterstitial set the volume to 1
    // again.
    set_active_audio_volume(0);
    InterstitialShowed = AppController::customInterstitialShown = true;
    AdManager::Instance->HideAdmobBanner();
    HideBanner();
    engine::SceneObject& picture = object().child(2);
    picture.set_active(true);
    picture.require<engine::UiImage>().overrideSprite = LoadedInst;
    // The image now holds the sprite, so the slot is emptied and InterstitialIsLoaded answers
    // false until another request fills it.
    LoadedInst = nullptr;
  } catch (const std::exception& e) {
    engine::log().write(std::string("Error ") + e.what());
  }
}

void CrossPromotion::ShowBannerOutsideMenu() {
  // Only reached when a deployment sets isAdMobBannerShowing; nothing in the
  // game does.
  if (!AppControllerAds::isAdMobBannerShowing) return;
  auto* fetcher = GetSplashLink::getSplashLink.get();
  // Without a fetcher there is no menu name to compare with, and the banner is shown in whatever
  // scene is open.
  if (fetcher && engine::world().scene_name() == fetcher->PutYourMenuName) return;
  engine::log().write("com");
  AdManager::Instance->ShowAdmobBanner();
}

void CrossPromotion::ClickInterstitial() {
  LoadedInst = nullptr;
  if (linkNumber >= 0 && static_cast<std::size_t>(linkNumber) < interstitialPackages.size()) {
    // Must come before linkNumber is advanced below, or the store would open on the next app
    // instead of the one pictured.
    open_store_page(interstitialPackages[static_cast<std::size_t>(linkNumber)]);
  } else {
    engine::log().write("ClickInterstitial: no promoted app at position " +
                        std::to_string(linkNumber));
  }
  set_active_audio_volume(1);
  enable_main_listener();
  InterstitialShowed = AppController::customInterstitialShown = false;
  ++linkNumber;
  RequestInterstitial();
  object().child(2).set_active(false);
  ShowBannerOutsideMenu();
}

void CrossPromotion::CancelInterstitial() {
  // A closed app is passed over just like a tapped one; it comes up again only after the position
  // wraps. The step has to precede RequestInterstitial, which reads linkNumber.
  ++linkNumber;
  LoadedInst = nullptr;
  set_active_audio_volume(1);
  if (!AppControllerAds::PutOffLogs) engine::log().write("Interstial is canceled");
  enable_main_listener();
  InterstitialShowed = AppController::customInterstitialShown = false;
  object().child(2).set_active(false);
  RequestInterstitial();
  ShowBannerOutsideMenu();
}

// Only switches the picture off. The showing flags, the sound and linkNumber are left to
// ClickInterstitial and CancelInterstitial.
void CrossPromotion::HideInterstitial() { object().child(2).set_active(false); }

void CrossPromotion::HideBanner() { object().child(1).set_active(false); }

void CrossPromotion::ShowRateUsDB() {
  // The dialog needs a stored value of exactly 1 for show_rate_us and 0 for rated.
  if (keys::show_rate_us.get() == 1 && keys::rated.get() == 0) rateUsDB->set_active(true);
}

void CrossPromotion::CloseRateUsDB() { rateUsDB->set_active(false); }

// The names are plain strings the compiler cannot check against their uses; update passes
// "CancelInterstitial" to invoke_later, so a rename has to change both places.
void CrossPromotion::describe(engine::ClassBuilder<CrossPromotion>& c) {
  c.field("rateUsDB", &CrossPromotion::rateUsDB)
      .static_field("interstitialPackages", &CrossPromotion::interstitialPackages)
      .static_field("interstitalLinks", &CrossPromotion::interstitalLinks)
      .static_field("totalInterstitialLinks", &CrossPromotion::totalInterstitialLinks)
      .static_field("moreGamePackages", &CrossPromotion::moreGamePackages)
      .static_field("moreGameLinks", &CrossPromotion::moreGameLinks)
      .static_field("totalMoreGamesLinks", &CrossPromotion::totalMoreGamesLinks)
      .static_field("linkNumber", &CrossPromotion::linkNumber)
      .static_field("cp", &CrossPromotion::cp)
      .static_field("LoadedInst", &CrossPromotion::LoadedInst)
      .static_field("InterstitialShowed", &CrossPromotion::InterstitialShowed)
      .static_method("IsAppInstalled", &CrossPromotion::IsAppInstalled)
      .method("ShowInterstitial", &CrossPromotion::ShowInterstitial)
      .method("RequestInterstitial", &CrossPromotion::RequestInterstitial)
      .method("InterstitialIsLoaded", &CrossPromotion::InterstitialIsLoaded)
      .method("InterstitialShowing", &CrossPromotion::InterstitialShowing)
      .method("ClickInterstitial", &CrossPromotion::ClickInterstitial)
      .method("CancelInterstitial", &CrossPromotion::CancelInterstitial)
      .method("HideInterstitial", &CrossPromotion::HideInterstitial)
      .method("UpdateIntList", &CrossPromotion::UpdateIntList)
      .method("HideBanner", &CrossPromotion::HideBanner)
      .method("ShowRateUsDB", &CrossPromotion::ShowRateUsDB)
      .method("CloseRateUsDB", &CrossPromotion::CloseRateUsDB);
}

}  // namespace game
