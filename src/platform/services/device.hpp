#pragma once
// The emulated phone as described by <sandbox>/device.json (docs/services.md):
// screen, installed packages, how the ad network and the leaderboard behave.
// A missing file means the defaults below; a malformed one writes one log
// line and also means the defaults. Driver commands change the running
// device only; the file is never written back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/world.hpp"

namespace engine {

enum class AdKind { Banner, Interstitial, Rewarded };
const char* to_string(AdKind k);  // "banner", "interstitial", "rewarded"

struct InstalledPackage {
  std::string name;
  bool launcher = true;  // has a launcher entry, so a launch intent
};

struct DeviceConfig {
  struct ScreenSpec {
    int width = 1280;
    int height = 720;
    Orientation orientation = Orientation::LandscapeLeft;
  } screen;

  // Absent key: only the game's own package (with a launcher entry).
  std::vector<InstalledPackage> packages;

  struct AdsSpec {
    bool fill_banner = true;
    bool fill_interstitial = true;
    bool fill_rewarded = true;
    double load_delay = 1.0;  // seconds of unscaled time from load() to its event
    std::string failure_message = "No fill";
    double video_seconds = 5.0;  // countdown of a rewarded video before it pays
    std::string reward_type = "Reward";
    double reward_amount = 1.0;
  } ads;

  struct LeaderboardSpec {
    std::string account = "Player";
    bool sign_in_succeeds = true;
    double sign_in_delay = 0.5;  // seconds of unscaled time
  } leaderboard;

  bool fill(AdKind k) const;
  void set_fill(AdKind k, bool on);
};

// Parses device.json text; throws std::runtime_error naming the problem.
DeviceConfig parse_device_config(const std::string& json_text, const std::string& own_package);
// Reads the file: missing -> defaults; malformed, or not a regular file of at
// most 1 MiB (a FIFO, a link, a device), or unreadable -> one log line, defaults.
DeviceConfig load_device_config(const std::filesystem::path& file, const std::string& own_package);

// "portrait", "portrait-upside-down", "landscape-left", "landscape-right";
// false when the word is none of these.
bool parse_orientation(const std::string& word, Orientation& out);
const char* orientation_word(Orientation o);

// The running device: the config plus what driver commands changed.
class Device {
 public:
  explicit Device(DeviceConfig cfg) : cfg_(std::move(cfg)) {}
  const DeviceConfig& config() const { return cfg_; }
  DeviceConfig& config() { return cfg_; }

  bool is_installed(const std::string& package) const;
  // True when the package is installed and has a launcher entry.
  bool has_launch_intent(const std::string& package) const;
  // Installs (or changes the launcher flag of) a package.
  void install(const std::string& package, bool launcher = true);
  // False when it was not installed.
  bool remove(const std::string& package);

  // Writes the configured size and orientation into the engine's screen.
  void apply_screen(Screen& s) const;
  // Turns the phone: sets the orientation and swaps width and height when
  // the long side moves (a portrait screen is taller than wide).
  static void turn(Screen& s, Orientation o);

 private:
  DeviceConfig cfg_;
};

}  // namespace engine
