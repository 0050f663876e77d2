/*
 * Builds the services in one block, wires them to each other and to the world, and drives them
 * once a frame from pump(). Several services hold references to ones built earlier, so the order
 * of construction and of teardown matters. A script's address is classified, put to the gate and
 * only then given to the opener, whose note comes back through show_note() to Notices. Notes, the
 * flash, event delivery and the ads' countdown run on the world's unscaled time. The Java classes
 * defined at the end are thin adapters: they check their arguments, then call the same services.
 */
#include "platform/services/services.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/core/service_settings.hpp"
#include "platform/core/world.hpp"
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

// Members are destroyed in reverse order of declaration, so a service that refers to another must
// stand below it: ads and leaderboard come after device and events, gallery after sandbox.
struct Services::Parts {
  std::unique_ptr<Sandbox> sandbox;
  std::unique_ptr<PrefStore> prefs;
  std::unique_ptr<Downloader> downloads;
  // Kept for initSound, which looks for click sounds below it long after the constructor has
  // returned.
  std::string assets_root;
  std::unique_ptr<Device> device;
  std::unique_ptr<EventQueue> events;
  std::unique_ptr<AdNetwork> ads;
  std::unique_ptr<Leaderboard> leaderboard;
  std::unique_ptr<JavaBridge> java;
  std::unique_ptr<UrlOpener> urls;
  std::unique_ptr<Gallery> gallery;
  std::unique_ptr<SoundPoolState> sound_pool;
  std::unique_ptr<Notices> notices;
  bool prefs_told = false;  // pump() has reported the store's trouble
  int pumps = 0;            // counted up to the store's full check, then left
  std::unique_ptr<GrownUpsGate> gate;
};

Services::Services(World& world, const std::string& device_root, std::string package,
                   const std::string& assets_root)
    : world_(world), p_(std::make_unique<Parts>()) {
  Parts& p = *p_;
  p.sandbox = std::make_unique<Sandbox>(
      device_root.empty() ? Sandbox::default_root() : fs::path(device_root), std::move(package));
  // The sandbox comes first because its constructor creates the folders and resolves the root that
  // the file paths below are built from.
  p.prefs = std::make_unique<PrefStore>(p.sandbox->prefs_file());
  p.downloads = std::make_unique<Downloader>(assets_root);
  p.assets_root = assets_root;
  // The package name was moved into the sandbox above, so it is read back from there; the
  // parameter no longer holds it.
  p.device =
      std::make_unique<Device>(load_device_config(p.sandbox->device_file(), p.sandbox->package()));
  p.events = std::make_unique<EventQueue>();
  p.ads = std::make_unique<AdNetwork>(*p.device, *p.events, world.time());
  p.leaderboard = std::make_unique<Leaderboard>(*p.device, *p.events, world.time(),
                                                p.sandbox->root() / "leaderboard.json");
  p.java = std::make_unique<JavaBridge>();
  p.urls = std::make_unique<UrlOpener>(p.sandbox->root() / "opened-urls.txt");
  p.gallery = std::make_unique<Gallery>(*p.sandbox);
  p.sound_pool = std::make_unique<SoundPoolState>();
  p.notices = std::make_unique<Notices>();
  p.gate = std::make_unique<GrownUpsGate>(world.screen());
  // Needs the bridge, since it makes objects at once. The other services are looked up through p_
  // only when a script calls a method.
  define_java_classes();
  // Every note of the opener takes the same way to the screen as the game's own notes, with the
  // world's time added in show_note().
  p_->urls->set_note([this](const std::string& text) { show_note(text); });
  // An ad's click-through leaves the game too.
  p_->ads->set_click_guard([this](std::string what, std::function<void()> go) {
    p_->gate->ask(std::move(what), std::move(go));
  });
  // Starts the gate and the ad cap from the default settings; a later configure() call replaces
  // them.
  configure(ServiceSettings{});
  // Published to scripts only now, when the classes are defined and the services behind them
  // exist.
  JavaBridge::set_for_scripts(p_->java.get());
  p_->device->apply_screen(world_.screen());
  world_.input().set_guard(p_->gate.get());
  // Goes straight to the world, not through set_audio_mix() of this class, because these values
  // have just been read from the store and need no saving.
  world_.set_audio_mix(stored_mix());
}

// The constructor fills every part and nothing resets one later, so the accessors dereference
// without a null check.
Sandbox& Services::sandbox() { return *p_->sandbox; }
PrefStore& Services::prefs() { return *p_->prefs; }
Downloader& Services::downloads() { return *p_->downloads; }
Device& Services::device() { return *p_->device; }
AdNetwork& Services::ads() { return *p_->ads; }
Leaderboard& Services::leaderboard() { return *p_->leaderboard; }
JavaBridge& Services::java() { return *p_->java; }
UrlOpener& Services::urls() { return *p_->urls; }
Gallery& Services::gallery() { return *p_->gallery; }
Notices& Services::notices() { return *p_->notices; }
GrownUpsGate& Services::gate() { return *p_->gate; }
const SoundPoolState& Services::sound_pool() const { return *p_->sound_pool; }

AudioMix Services::stored_mix() const {
  AudioMix m;
  for (size_t k = 0; k < kMixKeys.size(); ++k) {
    const float v = p_->prefs->get_float(kMixKeys[k], 1.0f);
    m.level[k] = v >= 0 && v <= 1 ? v : 1.0f;  // a stray value (or NaN) is full volume
  }
  m.voice_on = p_->prefs->get_int(kVoiceOnKey, 1) != 0;
  return m;
}

// Applies the mix first, then writes only the values that differ from the store. The fallback of
// -1 lies outside the volume range, so a key that was never stored counts as different and gets
// written, even at full volume. The voice switch falls back to 1 instead: a missing key already
// reads as on, so it is written only once the voice is turned off.
void Services::set_audio_mix(const AudioMix& mix) {
  world_.set_audio_mix(mix);
  for (size_t k = 0; k < kMixKeys.size(); ++k)
    if (p_->prefs->get_float(kMixKeys[k], -1) != mix.level[k])
      p_->prefs->set_float(kMixKeys[k], std::clamp(mix.level[k], 0.0f, 1.0f));
  if (p_->prefs->get_int(kVoiceOnKey, 1) != (mix.voice_on ? 1 : 0))
    p_->prefs->set_int(kVoiceOnKey, mix.voice_on ? 1 : 0);
}

void Services::configure(const ServiceSettings& s) {
  p_->gate->set_enabled(s.grown_ups_gate);
  p_->ads->set_interstitial_cap(
      {s.interstitial_gap_seconds, s.interstitial_after_levels, s.interstitial_grace_seconds});
}

bool Services::open_url(std::string_view url) {
  const UrlOpener::Kind kind = UrlOpener::classify(url);
  // A refused address skips the gate, so no grown-up is asked about something that could not open
  // anyway.
  if (kind == UrlOpener::Kind::Refused) return p_->urls->open_url(url);  // its own log line
  // The gate may run the callback after this call has returned, when the caller's view may be
  // gone, so the lambda holds its own copy of the address.
  std::string u(url);
  std::string what = (kind == UrlOpener::Kind::StorePage ? "store page " : "web page ") + u;
  p_->gate->ask(std::move(what), [this, u] { p_->urls->open_url(u); });
  return true;
}

// Undoes the links that point from outside into the parts before p_ frees them. The world outlives
// this object and would otherwise keep a pointer to a destroyed gate.
Services::~Services() {
  world_.input().set_guard(nullptr);
  // Cleared only if it is still this object's bridge, so one that another instance has installed
  // since stays in place.
  if (JavaBridge::for_scripts() == p_->java.get()) JavaBridge::set_for_scripts(nullptr);
  // Pending deliveries hold ad objects and callbacks into the services below.
  p_->events->clear();
}

void Services::show_note(std::string_view text) {
  p_->notices->show(text, world_.time().unscaledTime);
}

// Only builds the text; posting it is left to the caller. An empty folder gives just "Photo saved:
// " and the file name, on the desktop too.
std::string Services::photo_saved_note(std::string_view file, const std::string& folder) const {
  std::string note = "Photo saved: " + std::string(file);
  if (p_->urls->desktop() && !folder.empty()) note += " in " + for_people(fs::path(folder));
  return note;
}

bool Services::open_device_folder(const std::string& folder) {
  // A relative folder is taken from the persistent data folder, and the opener gets the resolved
  // path, not the script's text.
  const auto inside = p_->sandbox->resolve(folder);
  if (!inside) return false;  // resolve logged why
  return p_->urls->open_folder(*inside);
}
void Services::camera_flash() { p_->notices->flash(world_.time().unscaledTime); }

void Services::report_progress_not_saved(std::string_view why) {
  p_->notices->progress_not_saved(why, world_.time().unscaledTime);
}

void Services::pump() {
  // The store's full check waits for the second frame: it never delays the
  // first one.
  if (p_->pumps < 2 && ++p_->pumps == 2) p_->prefs->check_integrity();
  // Checked every frame (two loads), told once: the store says which file
  // and why in its own lines.
  if (!p_->prefs_told && !p_->prefs->all_written()) {
    // Notices shows its message once but logs every call, so without this flag a broken store
    // would add a log line each frame.
    p_->prefs_told = true;
    report_progress_not_saved(p_->prefs->persistent()
                                  ? "a write to " + p_->prefs->path() + " failed"
                                  : "no store file could be opened at " + p_->prefs->path());
  }
  p_->downloads->pump();
  // One reading of the clock serves both the events and the ads, so they agree on the time within
  // a frame.
  const double now = world_.time().unscaledTime;
  p_->events->pump(now, world_.time().frameCount);
  p_->ads->pump(now);
  // Without blocking, so an opener that is still running does not hold up the frame.
  p_->urls->reap(false);
}

void Services::define_java_classes() {
  JavaBridge& j = *p_->java;
  // Being constexpr, these names can be used inside the lambdas below without a capture.
  constexpr const char* kPackageManager = "android.content.pm.PackageManager";
  constexpr const char* kIntent = "android.content.Intent";
  constexpr const char* kGallery = "com.qelt.galleryupdate.GalleryUpdate";
  constexpr const char* kSoundPool = "com.qelt.soundpool.SoundPoool";

  j.define(kIntent).method("getPackage", [](JavaObject& self, const JavaArgs& args) -> JavaValue {
    java_expect_args(kIntent, "getPackage", args, {});
    // The state is the package name that getLaunchIntentForPackage attached; an intent without one
    // answers with an empty value.
    const std::string* pkg = self.state<std::string>();
    return pkg ? JavaValue(*pkg) : JavaValue();
  });

  j.define(kPackageManager)
      .method("getLaunchIntentForPackage", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kPackageManager, "getLaunchIntentForPackage", args, {"String"});
        const std::string& pkg = args[0].as_string();
        // An installed package without a launcher entry has no launch intent.
        if (!p_->device->has_launch_intent(pkg)) return {};
        return p_->java->make_object(kIntent, std::make_shared<std::string>(pkg));
      });
  // Made once, after its class is defined, and captured below, so getPackageManager creates no new
  // object per call.
  JavaObject package_manager = j.make_object(kPackageManager);

  j.define(kPlayerClass)
      .method("getPackageManager",
              [package_manager](JavaObject&, const JavaArgs& args) -> JavaValue {
                java_expect_args(kPlayerClass, "getPackageManager", args, {});
                return package_manager;
              })
      .method("getPackageName", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kPlayerClass, "getPackageName", args, {});
        return p_->sandbox->package();
      });
  // The entry point for scripts: currentActivity gives the activity, its getPackageManager the
  // manager, and getLaunchIntentForPackage an intent, or nothing when the package cannot be
  // launched.
  j.define(kPlayerClass).static_field("currentActivity", j.make_object(kPlayerClass));

  j.define(kGallery)
      .constructor([](const JavaArgs& args) -> std::any {
        java_expect_args(kGallery, "<init>", args, {});
        return {};
      })
      .static_method("GalleryRefresh", [this](const JavaArgs& args) -> JavaValue {
        java_expect_args(kGallery, "GalleryRefresh", args, {"Object?", "String"});
        // Only the second argument, the file's path, is used; the first is checked and then
        // ignored.
        p_->gallery->register_file(args[1].as_string());
        return {};
      });

  j.define(kSoundPool)
      .constructor([](const JavaArgs& args) -> std::any {
        java_expect_args(kSoundPool, "<init>", args, {});
        return {};
      })
      .method("initSound", [this](JavaObject&, const JavaArgs& args) -> JavaValue {
        java_expect_args(kSoundPool, "initSound", args, {"Object"});
        ++p_->sound_pool->init_calls;
        p_->sound_pool->voices = kSoundPoolVoices;
        // Preloads whatever click sounds the game ships (sounds/*click*).
        p_->sound_pool->clips.clear();
        // A missing sounds folder sets the error code, which ends the loop at once and leaves the
        // list empty instead of throwing.
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(p_->assets_root) / "sounds", ec), end;
             !ec && it != end; it.increment(ec)) {
          const std::string name = it->path().filename().string();
          if (it->is_regular_file(ec) && name.find("click") != std::string::npos)
            p_->sound_pool->clips.push_back("sounds/" + name);
        }
        // Directory order is unspecified; sorting gives the same list on every run.
        std::sort(p_->sound_pool->clips.begin(), p_->sound_pool->clips.end());
        log().write("sound pool: started with " + std::to_string(p_->sound_pool->voices) +
                    " voices and " + std::to_string(p_->sound_pool->clips.size()) +
                    " click sounds preloaded");
        return {};
      });
}

bool open_url(std::string_view url) { return world().services().open_url(url); }

}  // namespace engine
