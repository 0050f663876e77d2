#pragma once
// The emulated advertising network (docs/services.md): banner, interstitial
// and the one app-wide rewarded video.
//
// Every event reaches its handler on the main thread from Services::pump(),
// in the next frame at the earliest: never from inside the call that caused
// it. Loads finish after DeviceConfig::ads.load_delay seconds of unscaled
// time (ads are the phone's, not the game's: a stopped game clock does not
// stop them), with fill or with the configured failure message.
//
// Handlers are plain members; set them before load():
//   banner = engine::world().services().ads().create_banner(id, engine::AdSize::SmartBanner,
//                                                            engine::AdPosition::Bottom);
//   banner->OnAdLoaded = [this] { HandleAdLoaded(); };
//   banner->OnAdFailedToLoad = [this](const std::string& msg) { HandleAdFailedToLoad(msg); };
//   banner->load(engine::AdRequest().child_directed(true).extra("color_bg", "9B30FF"));
// A handler that captures `this` of a script must outlive the ad object's
// events: capture an engine::Ref<Self>(this) instead when the script may die.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/device.hpp"

namespace engine {

class AdNetwork;
class EventQueue;

// What the game asks for with every load.
struct AdRequest {
  bool child_directed = false;                              // child-directed treatment tag
  std::vector<std::pair<std::string, std::string>> extras;  // extra key/value parameters

  AdRequest& set_child_directed(bool on) {
    child_directed = on;
    return *this;
  }
  AdRequest& extra(std::string key, std::string value) {
    extras.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  // "child-directed=true color_bg=9B30FF"
  std::string describe() const;
};

enum class AdSize { SmartBanner, Banner, LargeBanner, MediumRectangle };
enum class AdPosition { Bottom, Top, Center };

// Height in pixels of a banner strip of that size on a screen that tall.
int banner_height(AdSize size, int screen_height);

struct Reward {
  std::string type;
  double amount = 0;
};

// What a load reached.
enum class AdLoadState { None, Loading, Loaded, Failed };
const char* to_string(AdLoadState s);  // "none", "loading", "loaded", "failed"

// Common part of the three ad objects (events of the banner and interstitial).
class AdUnit : public std::enable_shared_from_this<AdUnit> {
 public:
  virtual ~AdUnit();
  AdUnit(const AdUnit&) = delete;
  AdUnit& operator=(const AdUnit&) = delete;

  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  std::function<void()> OnAdLeavingApplication;

  AdKind kind() const { return kind_; }
  const std::string& unit_id() const { return unit_id_; }
  AdLoadState load_state() const { return state_; }
  // Answers at once: a finished load with fill that has not been shown yet.
  bool is_loaded() const { return state_ == AdLoadState::Loaded; }

 protected:
  AdUnit(AdNetwork* net, AdKind kind, std::string unit_id);
  void start_load(const AdRequest& request);

  friend class AdNetwork;
  AdNetwork* net_;  // null once the network is gone (engine torn down)
  AdKind kind_;
  std::string unit_id_;
  AdLoadState state_ = AdLoadState::None;
  std::uint64_t load_generation_ = 0;  // a newer load makes an older result void
};

class BannerView : public AdUnit {
 public:
  // Starts a load; once it fills, the banner shows itself (unless hidden).
  void load(const AdRequest& request);
  void show();  // visible as soon as (or once) it is loaded
  void hide();
  void destroy();  // off screen for good; later calls do nothing

  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  bool visible() const { return is_loaded() && !hidden_ && !destroyed_; }
  bool destroyed() const { return destroyed_; }

 private:
  friend class AdNetwork;
  BannerView(AdNetwork* net, std::string unit_id, AdSize size, AdPosition pos)
      : AdUnit(net, AdKind::Banner, std::move(unit_id)), size_(size), position_(pos) {}
  AdSize size_;
  AdPosition position_;
  bool hidden_ = false;
  bool destroyed_ = false;
};

class InterstitialAd : public AdUnit {
 public:
  void load(const AdRequest& request);
  // Puts it on screen when loaded (the load is used up); otherwise logs a line.
  void show();
  void destroy();

 private:
  friend class AdNetwork;
  InterstitialAd(AdNetwork* net, std::string unit_id)
      : AdUnit(net, AdKind::Interstitial, std::move(unit_id)) {}
  bool destroyed_ = false;
};

// The one rewarded-video object of the app (AdNetwork::rewarded_video()).
class RewardedVideo : public AdUnit {
 public:
  std::function<void()> OnAdStarted;
  std::function<void(const Reward& reward)> OnAdRewarded;

  void load(const AdRequest& request, const std::string& unit_id);
  // Puts it on screen when loaded (the load is used up); otherwise logs a line.
  void show();

 private:
  friend class AdNetwork;
  explicit RewardedVideo(AdNetwork* net) : AdUnit(net, AdKind::Rewarded, {}) {}
};

// What the desktop renderer draws (read only): a full-screen ad with a
// close control, and the banner strip.
struct AdOverlay {
  enum class Full { None, Interstitial, RewardedVideo };
  Full full = Full::None;
  std::string unit_id;       // of the full-screen ad
  float countdown = 0;       // video: seconds left before it pays; 0 otherwise
  bool reward_paid = false;  // video: the countdown ran out and the reward was sent
  bool banner_visible = false;
  AdSize banner_size = AdSize::SmartBanner;
  AdPosition banner_position = AdPosition::Bottom;
  std::string banner_unit_id;
};

// One load as the network saw it, kept for tests.
struct AdRequestRecord {
  AdKind kind;
  std::string unit_id;
  AdRequest request;
  double unscaled_time = 0;
};

// The publisher's frequency cap for interstitials, as a real network applies
// it: a show asked for too soon is refused as "not ready" (a log line) and
// the load stays unused. 0 turns a rule off. Rewarded videos are never capped.
struct InterstitialCap {
  double gap_seconds = 0;    // unscaled seconds from one interstitial's close to the next show
  int after_levels = 0;      // the first N shows asked for in a run are refused (the game
                             // asks once per finished level)
  double grace_seconds = 0;  // none before this much unscaled time of the run
};

class AdNetwork {
 public:
  // `clock` is the engine's: loads and the frequency cap count unscaled time.
  AdNetwork(Device& device, EventQueue& events, const Time& clock);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // --- the SDK side the game uses ---------------------------------------------
  // The completion callback runs in the next frame.
  void initialize(std::function<void()> on_done);
  bool initialized() const { return initialized_; }
  std::shared_ptr<BannerView> create_banner(const std::string& unit_id, AdSize size,
                                            AdPosition position);
  std::shared_ptr<InterstitialAd> create_interstitial(const std::string& unit_id);
  RewardedVideo& rewarded_video() { return *video_; }

  // --- the player's side: desktop backend and driver ----------------------------
  const AdOverlay& overlay() const { return overlay_; }
  // The ad on screen is watched to the end: a video pays (if it has not yet),
  // then the ad closes. Nothing on screen: false.
  bool finish();
  // Closed early: no reward unless the countdown already paid it.
  bool skip();
  // The close control: the same as skip() (a video's reward is paid when its
  // countdown runs out, not by closing).
  bool close() { return skip(); }
  // The player taps the ad (full-screen one if any, else the visible banner):
  // it opens and leaves the app; a banner reports closed when the player returns.
  bool click();

  // Who decides whether a click may leave the game (the grown-ups' gate):
  // it runs `go` when it may. None: every click goes through at once.
  using ClickGuard = std::function<void(std::string what, std::function<void()> go)>;
  void set_click_guard(ClickGuard guard) { click_guard_ = std::move(guard); }

  void set_interstitial_cap(InterstitialCap cap) { cap_ = cap; }
  const InterstitialCap& interstitial_cap() const { return cap_; }
  int interstitials_shown() const { return interstitials_shown_; }

  void set_fill(AdKind k, bool on) { device_.config().set_fill(k, on); }
  bool fill(AdKind k) const { return device_.config().fill(k); }
  const std::vector<AdRequestRecord>& requests() const { return requests_; }
  // "banner=loaded visible=true interstitial=loading rewarded=none showing=none"
  std::string state_line() const;
  // The most recently created banner / interstitial that is still referenced.
  std::shared_ptr<BannerView> latest_banner() const { return latest_banner_.lock(); }
  std::shared_ptr<InterstitialAd> latest_interstitial() const {
    return latest_interstitial_.lock();
  }

  // Once per frame (Services::pump): runs the video countdown, updates the overlay.
  void pump(double unscaled_now);

 private:
  friend class AdUnit;
  friend class BannerView;
  friend class InterstitialAd;
  friend class RewardedVideo;
  void begin_load(AdUnit& unit, const AdRequest& request);
  void show_full(AdUnit& unit);
  void end_full(bool watched);
  void refresh_banner();
  void forget_destroyed();
  // Why the cap refuses an interstitial now; empty when it may show.
  std::string capped(double now) const;
  void leave_app(const std::shared_ptr<AdUnit>& unit, bool banner);
  template <class F>
  void post(AdUnit& unit, F&& deliver);

  Device& device_;
  EventQueue& events_;
  const Time& clock_;
  bool initialized_ = false;
  std::shared_ptr<RewardedVideo> video_;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::vector<std::weak_ptr<AdUnit>> all_units_;
  std::weak_ptr<BannerView> latest_banner_;
  std::weak_ptr<InterstitialAd> latest_interstitial_;
  std::shared_ptr<AdUnit> showing_;  // the full-screen ad, kept alive while up
  double show_started_ = 0;
  double now_ = 0;
  AdOverlay overlay_;
  std::vector<AdRequestRecord> requests_;
  ClickGuard click_guard_;
  InterstitialCap cap_;
  int interstitial_asks_ = 0;
  int interstitials_shown_ = 0;
  double last_interstitial_closed_ = -1;  // unscaled; -1: none yet
};

}  // namespace engine
