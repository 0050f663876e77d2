#pragma once
// The device and network services the scripts call, owned by the engine
// (docs/services.md). Scripts reach them through engine::world().services().
// Each service is declared in its own header, which a script includes when
// it uses that service (ads.hpp, sandbox.hpp...): this one stays small
// because every script includes it (platform/api.hpp).
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/audio_mix.hpp"

namespace engine {

class World;
class PrefStore;
class Downloader;
class Sandbox;
class Device;
class AdNetwork;
class Leaderboard;
class JavaBridge;
class UrlOpener;
class Gallery;
class Notices;
class GrownUpsGate;
class EventQueue;
struct SoundPoolState;
struct ServiceSettings;

class Services {
 public:
  // The folders as text, so that this header needs no <filesystem>.
  // `world` is the engine the services run in: they read its clock, place
  // the emulated device's screen in it, guard its input with the grown-ups'
  // gate and set its audio mix. It outlives them (it owns them).
  Services(World& world, const std::string& device_root, std::string package,
           const std::string& assets_root);
  ~Services();

  Sandbox& sandbox();
  PrefStore& prefs();
  Downloader& downloads();
  Device& device();
  AdNetwork& ads();
  Leaderboard& leaderboard();
  JavaBridge& java();
  UrlOpener& urls();
  Gallery& gallery();
  Notices& notices();
  GrownUpsGate& gate();
  const SoundPoolState& sound_pool() const;

  // Opens a store page or web address (see UrlOpener) once the grown-ups'
  // gate is passed (at once when the gate is off); false when refused. True
  // means asked: a cancelled or failed gate opens nothing.
  bool open_url(std::string_view url);

  // The grown-up's volumes (core/audio_mix.hpp), kept in the preference
  // store under kMixKeys so that they survive a restart: applied to what
  // plays at once, and saved.
  void set_audio_mix(const AudioMix& mix);
  static constexpr std::array<const char*, 3> kMixKeys = {"volumeMusic", "volumeVoice",
                                                          "volumeEffects"};
  static constexpr const char* kVoiceOnKey = "voiceOn";  // 0: the voice is off

  // The deployment's settings of the gate and of the ad network's cap.
  void configure(const ServiceSettings& settings);

  // A note for the player over the game, and the camera's flash (Notices),
  // at the engine's unscaled time now.
  void show_note(std::string_view text);
  void camera_flash();
  // The note for a photo just saved in `folder`: on the desktop it says
  // where, as a parent would look for it ("~/.local/share/…/DCIM/vexa"); on
  // the emulated phone the picture is in its camera roll, and the name is
  // enough.
  std::string photo_saved_note(std::string_view file, const std::string& folder) const;
  // Opens a folder of the device (the camera roll) in the desktop's file
  // manager; false, with a log line, where there is none (headless, the
  // browser) or the folder is outside the device folder.
  bool open_device_folder(const std::string& folder);

  // Progress cannot be saved: the notice for the player's parent, once per
  // run (Notices::progress_not_saved). The services call it themselves when
  // the store cannot reach the disk; the browser calls it when its storage
  // is refused.
  void report_progress_not_saved(std::string_view why);

  // Once per frame on the main thread: delivers finished downloads, ad events
  // and service callbacks, and runs the ad overlay's countdown.
  // At the second call it runs the store's full check (PrefStore::check_integrity).
  void pump();

 private:
  void define_java_classes();
  AudioMix stored_mix() const;

  World& world_;
  // Every service, in the order they are built (services.cpp): held in one
  // piece so that this header, which every script parses, names them only.
  struct Parts;
  std::unique_ptr<Parts> p_;
};

// A process-wide shorthand for scripts: engine::world().services().open_url(url).
bool open_url(std::string_view url);

}  // namespace engine
