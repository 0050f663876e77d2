/*
 * Simulates an ad service: a load is a timed event whose outcome fill() decides, and a shown ad is
 * a state of overlay_. Ad objects pass load and show calls to their AdNetwork, which answers
 * through the event queue, so handlers run when the queue delivers them and not inside the call.
 * One full-screen ad at a time sits in showing_, from show_full() until finish() or skip() ends it
 * through end_full(). Regular calls to pump() run the rewarded countdown and keep the banner part
 * of the overlay current.
 */
#include "platform/services/ads.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/event_queue.hpp"

namespace engine {

namespace {

std::string unit_label(const AdUnit& u) {
  return std::string(to_string(u.kind())) + (u.unit_id().empty() ? "" : " " + u.unit_id());
}

}  // namespace

std::string AdRequest::describe() const {
  std::string s = child_directed ? "child-directed=true" : "child-directed=false";
  for (const auto& [k, v] : extras) s += " " + k + "=" + v;
  return s;
}

// The limits are inclusive: a smart banner is 32 high on a screen of 400, 50 from 401 to 720 and
// 90 from 721 up.
int banner_height(AdSize size, int screen_height) {
  switch (size) {
    case AdSize::Banner:
      return 50;
    case AdSize::LargeBanner:
      return 100;
    case AdSize::MediumRectangle:
      return 250;
    case AdSize::SmartBanner:
      // The adaptive strip of a phone: taller on taller screens.
      return screen_height <= 400 ? 32 : screen_height <= 720 ? 50 : 90;
  }
  return 50;
}

const char* to_string(AdLoadState s) {
  switch (s) {
    case AdLoadState::None:
      return "none";
    case AdLoadState::Loading:
      return "loading";
    case AdLoadState::Loaded:
      return "loaded";
    case AdLoadState::Failed:
      return "failed";
  }
  return "?";
}

// --- ad objects -------------------------------------------------------------------

AdUnit::AdUnit(AdNetwork* net, AdKind kind, std::string unit_id)
    : net_(net), kind_(kind), unit_id_(std::move(unit_id)) {}

AdUnit::~AdUnit() = default;

// The network clears net_ in its destructor, so an ad that outlives it ends up here with a log
// line and no state change.
void AdUnit::start_load(const AdRequest& request) {
  if (!net_) {
    log().write("ads: " + unit_label(*this) + " load ignored: the ad network is gone");
    return;
  }
  net_->begin_load(*this, request);
}

void BannerView::load(const AdRequest& request) {
  if (destroyed_) {
    log().write("ads: banner " + unit_id_ + " load ignored: destroyed");
    return;
  }
  start_load(request);
}

void BannerView::show() {
  if (destroyed_) return;
  // Set before the refresh, which asks each banner whether it is visible.
  hidden_ = false;
  if (net_) net_->refresh_banner();
}

void BannerView::hide() {
  hidden_ = true;
  if (net_) net_->refresh_banner();
}

void BannerView::destroy() {
  destroyed_ = true;
  state_ = AdLoadState::None;
  ++load_generation_;  // a load still under way reports nothing
  if (net_) net_->refresh_banner();
}

void InterstitialAd::load(const AdRequest& request) {
  if (destroyed_) {
    log().write("ads: interstitial " + unit_id_ + " load ignored: destroyed");
    return;
  }
  start_load(request);
}

void InterstitialAd::show() {
  if (destroyed_ || !net_) return;
  net_->show_full(*this);
}

void InterstitialAd::destroy() {
  destroyed_ = true;
  state_ = AdLoadState::None;
  // A pending load event compares this number with the one it captured; raising it makes that
  // event return without setting a state or calling a handler.
  ++load_generation_;
}

void RewardedVideo::load(const AdRequest& request, const std::string& unit_id) {
  // One RewardedVideo serves every load, so the id must change before start_load(), which records
  // and logs it.
  unit_id_ = unit_id;
  start_load(request);
}

void RewardedVideo::show() {
  if (net_) net_->show_full(*this);
}

// --- the network --------------------------------------------------------------------

AdNetwork::AdNetwork(Device& device, EventQueue& events, const Time& clock)
    : device_(device), events_(events), clock_(clock), video_(new RewardedVideo(this)) {
  // Listed with the other units so that the destructor clears its net_ too.
  all_units_.push_back(video_);
  requests_.reserve(64);
}

AdNetwork::~AdNetwork() {
  // Scripts may still hold ad objects (class-wide fields): they become inert.
  for (auto& w : all_units_)
    if (auto u = w.lock()) u->net_ = nullptr;
}

// Queues a call on the ad. The callbacks passed in test their handler at delivery, so one attached
// after the post but before delivery is still called.
template <class F>
void AdNetwork::post(AdUnit& unit, F&& deliver) {
  // The event keeps its ad alive until delivered: a replaced ad still reports
  // to the handlers attached to it.
  std::shared_ptr<AdUnit> keep = unit.shared_from_this();
  events_.post(0, "ads", [keep, deliver = std::forward<F>(deliver)] { deliver(*keep); });
}

void AdNetwork::initialize(std::function<void()> on_done) {
  log().write("ads: initialising");
  events_.post(0, "ads: initialisation", [this, done = std::move(on_done)] {
    initialized_ = true;
    log().write("ads: initialised");
    if (done) done();
  });
}

std::shared_ptr<BannerView> AdNetwork::create_banner(const std::string& unit_id, AdSize size,
                                                     AdPosition position) {
  // The two lists hold only weak references and do not keep the banner alive. New banners go at
  // the end, and refresh_banner() relies on that order to find the newest.
  std::shared_ptr<BannerView> b(new BannerView(this, unit_id, size, position));
  forget_destroyed();
  banners_.push_back(b);
  all_units_.push_back(b);
  latest_banner_ = b;
  return b;
}

std::shared_ptr<InterstitialAd> AdNetwork::create_interstitial(const std::string& unit_id) {
  std::shared_ptr<InterstitialAd> i(new InterstitialAd(this, unit_id));
  forget_destroyed();
  all_units_.push_back(i);
  latest_interstitial_ = i;
  return i;
}

// Drops entries whose object is gone. A banner that was destroy()ed but is still held by someone
// stays listed.
void AdNetwork::forget_destroyed() {
  std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
  std::erase_if(all_units_, [](const std::weak_ptr<AdUnit>& w) { return w.expired(); });
}

// Records the request, then queues its completion. Each call raises the ad's generation, so only
// the latest load counts: after two quick loads the events carry 1 and 2, the ad holds 2, and the
// first event returns at once.
void AdNetwork::begin_load(AdUnit& unit, const AdRequest& request) {
  // Loads started by a script in frame N count their delay from frame N's time.
  const double now = clock_.unscaledTime;
  requests_.push_back({unit.kind(), unit.unit_id(), request, now});
  log().write("ads: load " + unit_label(unit) + " (" + request.describe() + ")");
  unit.state_ = AdLoadState::Loading;
  const std::uint64_t generation = ++unit.load_generation_;
  std::shared_ptr<AdUnit> keep = unit.shared_from_this();
  // With a delay of 0.5, a load asked for at 10.0 is due at 10.5.
  const double due = now + device_.config().ads.load_delay;
  events_.post(due, "ads: load", [keep, generation] {
    AdUnit& u = *keep;
    if (!u.net_ || u.load_generation_ != generation) return;  // destroyed or reloaded since
    // Fill is decided when the load completes, so `ads fill` affects loads under way.
    if (u.net_->fill(u.kind())) {
      // The state and the overlay change before the handler runs, so an OnAdLoaded that shows the
      // ad at once finds it loaded.
      u.state_ = AdLoadState::Loaded;
      log().write("ads: " + unit_label(u) + " loaded");
      if (u.kind() == AdKind::Banner) u.net_->refresh_banner();
      if (u.OnAdLoaded) u.OnAdLoaded();
    } else {
      u.state_ = AdLoadState::Failed;
      const std::string msg = u.net_->device_.config().ads.failure_message;
      log().write("ads: " + unit_label(u) + " failed to load: " + msg);
      if (u.OnAdFailedToLoad) u.OnAdFailedToLoad(msg);
    }
  });
}

// The refusals come first and return before the ad's state changes, so a capped interstitial stays
// loaded for a later try. They post no event; the log is the only trace.
void AdNetwork::show_full(AdUnit& unit) {
  if (showing_) {
    log().write("ads: " + unit_label(unit) + " not shown: another ad is on screen");
    return;
  }
  if (!unit.is_loaded()) {
    log().write("ads: " + unit_label(unit) + " not shown: not loaded");
    return;
  }
  if (unit.kind() == AdKind::Interstitial) {
    // Counted before the cap is tested, since capped() compares this number with after_levels.
    // Refused asks count too, but not those stopped above because the ad was not loaded or another
    // was showing.
    ++interstitial_asks_;
    if (const std::string why = capped(clock_.unscaledTime); !why.empty()) {
      log().write("ads: " + unit_label(unit) + " not ready: frequency cap (" + why + ")");
      return;
    }
    ++interstitials_shown_;
  }
  unit.state_ = AdLoadState::None;  // a shown ad is used up; the game loads the next
  showing_ = unit.shared_from_this();
  show_started_ = clock_.unscaledTime;
  overlay_.full = unit.kind() == AdKind::Rewarded ? AdOverlay::Full::RewardedVideo
                                                  : AdOverlay::Full::Interstitial;
  overlay_.unit_id = unit.unit_id();
  overlay_.reward_paid = false;
  // Only a rewarded video counts down; pump() lowers this value from here.
  overlay_.countdown =
      unit.kind() == AdKind::Rewarded ? static_cast<float>(device_.config().ads.video_seconds) : 0;
  log().write("ads: showing " + unit_label(unit));
  post(unit, [](AdUnit& u) {
    if (u.OnAdOpening) u.OnAdOpening();
  });
  if (unit.kind() == AdKind::Rewarded) {
    post(unit, [](AdUnit& u) {
      auto& v = static_cast<RewardedVideo&>(u);
      if (v.OnAdStarted) v.OnAdStarted();
    });
  }
}

// Needs showing_ to be set, which finish() and skip() check. The reward is posted before the close
// event, and reward_paid keeps a video that pump() already paid from paying twice.
void AdNetwork::end_full(bool watched) {
  AdUnit& unit = *showing_;
  if (unit.kind() == AdKind::Rewarded && watched && !overlay_.reward_paid) {
    overlay_.reward_paid = true;
    Reward r{device_.config().ads.reward_type, device_.config().ads.reward_amount};
    post(unit, [r](AdUnit& u) {
      auto& v = static_cast<RewardedVideo&>(u);
      if (v.OnAdRewarded) v.OnAdRewarded(r);
    });
  }
  // Logged after the reward step, so a video skipped after its countdown ran out reads as closed
  // early but without the no-reward note.
  log().write("ads: " + unit_label(unit) + (watched ? " watched to the end" : " closed early") +
              (unit.kind() == AdKind::Rewarded && !overlay_.reward_paid ? " (no reward)" : ""));
  post(unit, [](AdUnit& u) {
    if (u.OnAdClosed) u.OnAdClosed();
  });
  // The unit is read for the last time here; the reset below may drop the reference that the
  // network holds on it.
  if (unit.kind() == AdKind::Interstitial) last_interstitial_closed_ = clock_.unscaledTime;
  showing_.reset();
  overlay_.full = AdOverlay::Full::None;
  overlay_.unit_id.clear();
  overlay_.countdown = 0;
}

bool AdNetwork::finish() {
  if (!showing_) return false;
  end_full(true);
  return true;
}

bool AdNetwork::skip() {
  if (!showing_) return false;
  end_full(false);
  return true;
}

// Returns the reason an interstitial may not show, or an empty string when it may. The first rule
// that applies gives the reason.
std::string AdNetwork::capped(double now) const {
  auto seconds = [](double s) { return std::to_string(static_cast<long long>(s)) + " s"; };
  // With after_levels at 2, asks 1 and 2 are refused and ask 3 goes on to the time rules.
  if (interstitial_asks_ <= cap_.after_levels)
    return "none before " + std::to_string(cap_.after_levels) + " levels";
  if (now < cap_.grace_seconds) return "none in the first " + seconds(cap_.grace_seconds);
  // A negative close time skips the gap rule. With a gap of 60 and a close at 100, an ask at 159
  // is refused and one at 160 passes.
  if (last_interstitial_closed_ >= 0 && now - last_interstitial_closed_ < cap_.gap_seconds)
    return seconds(cap_.gap_seconds) + " between two";
  return {};
}

// A full-screen ad takes the click before any banner. Without one, the latest banner is tried,
// then the last visible one in the list; false means there was nothing to click.
bool AdNetwork::click() {
  std::shared_ptr<AdUnit> target = showing_;
  const bool banner = !target;
  if (banner) {
    auto b = latest_banner();
    if (!b || !b->visible()) {
      // An older banner may still be on screen.
      b.reset();
      for (auto& w : banners_)
        if (auto x = w.lock(); x && x->visible()) b = x;
    }
    target = b;
  }
  if (!target) return false;
  log().write("ads: " + unit_label(*target) + " clicked");
  if (!click_guard_) {
    leave_app(target, banner);
    return true;
  }
  // The events of the click-through wait for the guard's answer; the ad
  // stays on screen meanwhile.
  click_guard_("ad click-through " + unit_label(*target),
               [this, target, banner] { leave_app(target, banner); });
  return true;
}

// A full-screen ad reported its opening in show_full() and reports its closing in end_full(), so
// it only needs the leaving event. A banner has no such steps and gets all three here.
void AdNetwork::leave_app(const std::shared_ptr<AdUnit>& unit, bool banner) {
  if (!banner) {
    post(*unit, [](AdUnit& u) {
      if (u.OnAdLeavingApplication) u.OnAdLeavingApplication();
    });
    return;
  }
  post(*unit, [](AdUnit& u) {
    if (u.OnAdOpening) u.OnAdOpening();
  });
  post(*unit, [](AdUnit& u) {
    if (u.OnAdLeavingApplication) u.OnAdLeavingApplication();
  });
  post(*unit, [](AdUnit& u) {
    if (u.OnAdClosed) u.OnAdClosed();
  });
}

void AdNetwork::refresh_banner() {
  // The newest visible banner is the one on top.
  const BannerView* top = nullptr;
  // The loop runs to the end on purpose: the list is in creation order, so the last match is the
  // newest.
  for (auto& w : banners_) {
    auto b = w.lock();
    if (b && b->visible()) top = b.get();
  }
  overlay_.banner_visible = top != nullptr;
  if (top) {
    overlay_.banner_size = top->size();
    overlay_.banner_position = top->position();
    if (overlay_.banner_unit_id != top->unit_id()) overlay_.banner_unit_id = top->unit_id();
  }
}

// The time passed in must run on the same scale as clock_.unscaledTime, which set show_started_. A
// 5 second video started at 10 has 3 left at 12.
void AdNetwork::pump(double unscaled_now) {
  now_ = unscaled_now;
  if (showing_ && showing_->kind() == AdKind::Rewarded && !overlay_.reward_paid) {
    const double left = device_.config().ads.video_seconds - (now_ - show_started_);
    overlay_.countdown = left > 0 ? static_cast<float>(left) : 0.0f;
    // The small tolerance lets a remainder left by rounding count as zero. Once reward_paid is
    // set, this branch is not entered again for the same showing.
    if (left <= 1e-9) {
      // The countdown ran out: the video pays now; the player still closes it.
      overlay_.reward_paid = true;
      Reward r{device_.config().ads.reward_type, device_.config().ads.reward_amount};
      log().write("ads: rewarded " + showing_->unit_id() + " paid");
      post(*showing_, [r](AdUnit& u) {
        auto& v = static_cast<RewardedVideo&>(u);
        if (v.OnAdRewarded) v.OnAdRewarded(r);
      });
    }
  }
  refresh_banner();
}

// The banner state is that of the latest banner, while visible comes from the overlay, so the two
// can describe different banners.
std::string AdNetwork::state_line() const {
  auto b = latest_banner();
  auto i = latest_interstitial();
  const char* showing = overlay_.full == AdOverlay::Full::None           ? "none"
                        : overlay_.full == AdOverlay::Full::Interstitial ? "interstitial"
                                                                         : "rewarded";
  char countdown[32];
  std::snprintf(countdown, sizeof countdown, "%.2f", static_cast<double>(overlay_.countdown));
  return std::string("banner=") + (b ? to_string(b->load_state()) : "none") +
         " visible=" + (overlay_.banner_visible ? "true" : "false") +
         " interstitial=" + (i ? to_string(i->load_state()) : "none") +
         " rewarded=" + to_string(video_->load_state()) + " showing=" + showing +
         " countdown=" + countdown;
}

}  // namespace engine
