#include "platform/services/services.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/service_settings.hpp"
#include "platform/net/download.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/event_queue.hpp"
#include "platform/services/gallery.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/leaderboard.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/urls.hpp"
#include "platform/services/user_folders.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr int kSoundPoolVoices = 4;
}

Services::Services(const std::string& device_root, std::string package,
                   const std::string& assets_root)
    : sandbox_(std::make_unique<Sandbox>(
          device_root.empty() ? Sandbox::default_root() : fs::path(device_root),
          std::move(package))),
      prefs_(std::make_unique<PrefStore>(sandbox_->prefs_file())),
      downloads_(std::make_unique<Downloader>(assets_root)),
      assets_root_(assets_root),
      device_(std::make_unique<Device>(
          load_device_config(sandbox_->device_file(), sandbox_->package()))),
      events_(std::make_unique<EventQueue>()),
      ads_(std::make_unique<AdNetwork>(*device_, *events_)),
      leaderboard_(
          std::make_unique<Leaderboard>(*device_, *events_, sandbox_->root() / "leaderboard.json")),
      java_(std::make_unique<JavaBridge>()),
      urls_(std::make_unique<UrlOpener>(sandbox_->root() / "opened-urls.txt")),
      gallery_(std::make_unique<Gallery>(*sandbox_)),
      sound_pool_(std::make_unique<SoundPoolState>()),
      notices_(std::make_unique<Notices>()),
      gate_(std::make_unique<GrownUpsGate>()) {
  define_java_classes();
  urls_->set_note([this](const std::string& text) { show_note(text); });
  // An ad's click-through leaves the game too.
  ads_->set_click_guard([this](std::string what, std::function<void()> go) {
    gate_->ask(std::move(what), std::move(go));
  });
  configure(ServiceSettings{});
  if (Engine* e = Engine::current_or_null()) {
    device_->apply_screen(e->screen());
    e->input().set_guard(gate_.get());
    engine::set_audio_mix(*e, stored_mix());
  }
}

AudioMix Services::stored_mix() const {
  AudioMix m;
  for (size_t k = 0; k < kMixKeys.size(); ++k) {
    const float v = prefs_->get_float(kMixKeys[k], 1.0f);
    m.level[k] = v >= 0 && v <= 1 ? v : 1.0f;  // a stray value (or NaN) is full volume
  }
  m.voice_on = prefs_->get_int(kVoiceOnKey, 1) != 0;
  return m;
}

void Services::set_audio_mix(const AudioMix& mix) {
  if (Engine* e = Engine::current_or_null()) engine::set_audio_mix(*e, mix);
  for (size_t k = 0; k < kMixKeys.size(); ++k)
    if (prefs_->get_float(kMixKeys[k], -1) != mix.level[k])
      prefs_->set_float(kMixKeys[k], std::clamp(mix.level[k], 0.0f, 1.0f));
  if (prefs_->get_int(kVoiceOnKey, 1) != (mix.voice_on ? 1 : 0))
    prefs_->set_int(kVoiceOnKey, mix.voice_on ? 1 : 0);
}

void Services::configure(const ServiceSettings& s) {
  gate_->set_enabled(s.grown_ups_gate);
  ads_->set_interstitial_cap(
      {s.interstitial_gap_seconds, s.interstitial_after_levels, s.interstitial_grace_seconds});
}

bool Services::open_url(std::string_view url) {
  const UrlOpener::Kind kind = UrlOpener::classify(url);
  if (kind == UrlOpener::Kind::Refused) return urls_->open_url(url);  // its own log line
  std::string u(url);
  std::string what = (kind == UrlOpener::Kind::StorePage ? "store page " : "web page ") + u;
  gate_->ask(std::move(what), [this, u] { urls_->open_url(u); });
  return true;
}

Services::~Services() {
  if (Engine* e = Engine::current_or_null()) e->input().set_guard(nullptr);
  // Pending deliveries hold ad objects and callbacks into the services below.
  events_->clear();
}

namespace {
double unscaled_now() {
  Engine* e = Engine::current_or_null();
  return e ? e->time().unscaledTime : 0.0;
}
}  // namespace

void Services::show_note(std::string_view text) { notices_->show(text, unscaled_now()); }

std::string Services::photo_saved_note(std::string_view file, const std::string& folder) const {
  std::string note = "Photo saved: " + std::string(file);
  if (urls_->desktop() && !folder.empty()) note += " in " + for_people(fs::path(folder));
  return note;
}

bool Services::open_device_folder(const std::string& folder) {
  const auto inside = sandbox_->resolve(folder);
  if (!inside) return false;  // resolve logged why
  return urls_->open_folder(*inside);
}
void Services::camera_flash() { notices_->flash(unscaled_now()); }

void Services::report_progress_not_saved(std::string_view why) {
  notices_->progress_not_saved(why, unscaled_now());
}

void Services::pump() {
  // Checked every frame (two loads), told once: the store says which file
  // and why in its own lines.
  if (!prefs_told_ && !prefs_->all_written()) {
    prefs_told_ = true;
    report_progress_not_saved(prefs_->persistent()
                                  ? "a write to " + prefs_->path() + " failed"
                                  : "no store file could be opened at " + prefs_->path());
  }
  downloads_->pump();
  Engine* e = Engine::current_or_null();
  const double now = e ? e->time().unscaledTime : 0.0;
  events_->pump(now, e ? e->time().frameCount : 0);
  ads_->pump(now);
  urls_->reap(false);
}

void Services::define_java_classes() {
  JavaBridge& j = *java_;
  constexpr const char* kPackageManager = "android.content.pm.PackageManager";
  constexpr const char* kIntent = "android.content.Intent";
  constexpr const char* kGallery = "com.qelt.galleryupdate.GalleryUpdate";
  constexpr const char* kSoundPool = "com.qelt.soundpool.SoundPoool";

  j.define(kIntent).method("getPackage", [](JavaObject& self, const JavaArgs& args) -> JavaValue {
    java_expect_args(kIntent, "getPackage", args, {});
    const std::string* pkg = self.state<std::string>();
    return pkg ? JavaValue(*pkg) : JavaValue();
  });

  j.define(kPackageManager)
      .method("getLaunchIntentForPackage", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kPackageManager, "getLaunchIntentForPackage", args, {"String"});
        const std::string& pkg = args[0].as_string();
        // An installed package without a launcher entry has no launch intent.
        if (!device_->has_launch_intent(pkg)) return {};
        return java_->make_object(kIntent, std::make_shared<std::string>(pkg));
      });
  JavaObject package_manager = j.make_object(kPackageManager);

  j.define(kPlayerClass)
      .method("getPackageManager",
              [package_manager](JavaObject&, const JavaArgs& args) -> JavaValue {
                java_expect_args(kPlayerClass, "getPackageManager", args, {});
                return package_manager;
              })
      .method("getPackageName", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kPlayerClass, "getPackageName", args, {});
        return sandbox_->package();
      });
  j.define(kPlayerClass).static_field("currentActivity", j.make_object(kPlayerClass));

  j.define(kGallery)
      .constructor([](const JavaArgs& args) -> std::any {
        java_expect_args(kGallery, "<init>", args, {});
        return {};
      })
      .static_method("GalleryRefresh", [this](const JavaArgs& args) -> JavaValue {
        java_expect_args(kGallery, "GalleryRefresh", args, {"Object?", "String"});
        gallery_->register_file(args[1].as_string());
        return {};
      });

  j.define(kSoundPool)
      .constructor([](const JavaArgs& args) -> std::any {
        java_expect_args(kSoundPool, "<init>", args, {});
        return {};
      })
      .method("initSound", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kSoundPool, "initSound", args, {"Object"});
        ++sound_pool_->init_calls;
        sound_pool_->voices = kSoundPoolVoices;
        // Preloads whatever click sounds the game ships (sounds/*click*).
        sound_pool_->clips.clear();
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(assets_root_) / "sounds", ec), end;
             !ec && it != end; it.increment(ec)) {
          const std::string name = it->path().filename().string();
          if (it->is_regular_file(ec) && name.find("click") != std::string::npos)
            sound_pool_->clips.push_back("sounds/" + name);
        }
        std::sort(sound_pool_->clips.begin(), sound_pool_->clips.end());
        log().write("sound pool: started with " + std::to_string(sound_pool_->voices) +
                    " voices and " + std::to_string(sound_pool_->clips.size()) +
                    " click sounds preloaded");
        return {};
      });
}

bool open_url(std::string_view url) {
  Engine* e = Engine::current_or_null();
  if (!e) {
    log().write("url: no engine to open " + std::string(url.substr(0, 200)));
    return false;
  }
  return e->services().open_url(url);
}

}  // namespace engine
