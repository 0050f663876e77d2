/*
 * Turns device.json text into a checked DeviceConfig and lets a running Device look things up in
 * it and change it. Loading reads the file under a size limit, parses it strictly on top of the
 * built-in defaults, and falls back to a fresh default config as a whole when parsing throws.
 * Device then works on its own copy: package queries and changes go to its list, while size and
 * orientation are written into the Screen the caller passes in.
 */
#include "platform/services/device.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/core/log.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

using nlohmann::json;

const char* to_string(AdKind k) {
  switch (k) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  // Reached only by a value outside the three enumerators; the caller still gets printable text
  // rather than a null pointer.
  return "?";
}

bool DeviceConfig::fill(AdKind k) const {
  switch (k) {
    case AdKind::Banner:
      return ads.fill_banner;
    case AdKind::Interstitial:
      return ads.fill_interstitial;
    case AdKind::Rewarded:
      return ads.fill_rewarded;
  }
  // A kind outside the enumeration counts as unfilled, and set_fill ignores such a value.
  return false;
}

void DeviceConfig::set_fill(AdKind k, bool on) {
  switch (k) {
    case AdKind::Banner:
      ads.fill_banner = on;
      break;
    case AdKind::Interstitial:
      ads.fill_interstitial = on;
      break;
    case AdKind::Rewarded:
      ads.fill_rewarded = on;
      break;
  }
}

namespace {

// device.json is a handful of settings and a package list: a megabyte is
// thousands of packages.
constexpr std::size_t kMaxDeviceFileBytes = 1u << 20;

// Read in both directions: parse_orientation goes from word to value and orientation_word goes
// back, so a row added here reaches both. AutoRotation has no row, so a config file cannot ask for
// it.
constexpr std::pair<const char*, Orientation> kOrientations[] = {
    {"portrait", Orientation::Portrait},
    {"portrait-upside-down", Orientation::PortraitUpsideDown},
    {"landscape-left", Orientation::LandscapeLeft},
    {"landscape-right", Orientation::LandscapeRight},
};

// Strict reading: a key we do not know is a typo, and a typo silently
// ignored would leave a test running on defaults it did not ask for.
void only_keys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
  // Tested first because the callers go on to search the same value by key.
  if (!obj.is_object()) throw std::runtime_error(where + " must be an object");
  for (const auto& item : obj.items()) {
    const std::string& k = item.key();  // a named variable: lambdas capture no structured bindings
    if (std::none_of(keys.begin(), keys.end(), [&](const char* n) { return k == n; }))
      throw std::runtime_error("unknown key " + where + "." + k);
  }
}

// Overwrites out only when the key is present, so a default already in the config survives an
// absent key. The type is tested before get<T>() because the library converts between number
// types: 720.5 for an int field is refused here instead of being cut to 720, while a plain 2 is
// accepted for a double.
template <class T>
void read(const json& obj, const char* key, const std::string& where, T& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  const std::string name = where + "." + key;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw std::runtime_error(name + " must be true or false");
  } else if constexpr (std::is_same_v<T, int>) {
    if (!it->is_number_integer()) throw std::runtime_error(name + " must be an integer");
  } else if constexpr (std::is_same_v<T, double>) {
    if (!it->is_number()) throw std::runtime_error(name + " must be a number");
  } else {
    if (!it->is_string()) throw std::runtime_error(name + " must be a text");
  }
  out = it->get<T>();
}

// The negated range test also refuses NaN, for which both comparisons are false. Both ends are
// allowed: 0 and 3600 pass, -0.5 and 3600.1 throw.
void check_seconds(double s, const char* name) {
  // Bounded so that a typo cannot park an ad or a sign-in for ever.
  if (!(s >= 0 && s <= 3600))
    throw std::runtime_error(std::string(name) + " must be 0..3600 seconds");
}

}  // namespace

// Writes out only on a match, so the caller's value is unchanged on false. The comparison is
// exact, including case: "Portrait" is not found.
bool parse_orientation(const std::string& word, Orientation& out) {
  for (const auto& [w, o] : kOrientations) {
    if (word == w) {
      out = o;
      return true;
    }
  }
  return false;
}

const char* orientation_word(Orientation o) {
  for (const auto& [w, v] : kOrientations)
    if (v == o) return w;
  // Covers values without a table row, AutoRotation among them. parse_orientation does not accept
  // this word back.
  return "auto-rotation";
}

DeviceConfig parse_device_config(const std::string& json_text, const std::string& own_package) {
  DeviceConfig cfg;
  cfg.packages.push_back({own_package, true});
  json doc;
  try {
    doc = json::parse(json_text);
  } catch (const json::parse_error& e) {
    // Rethrown because the library's parse_error does not derive from std::runtime_error, the type
    // callers are promised.
    throw std::runtime_error(e.what());
  }
  only_keys(doc, "device", {"screen", "packages", "ads", "leaderboard"});
  if (auto it = doc.find("screen"); it != doc.end()) {
    only_keys(*it, "screen", {"width", "height", "orientation"});
    read(*it, "width", "screen", cfg.screen.width);
    read(*it, "height", "screen", cfg.screen.height);
    // Runs on the given sizes mixed with the defaults, so a lone width of 0 fails even though
    // height is still 720.
    if (cfg.screen.width < 1 || cfg.screen.height < 1 || cfg.screen.width > 16384 ||
        cfg.screen.height > 16384)
      throw std::runtime_error("screen width and height must be 1..16384");
    if (auto o = it->find("orientation"); o != it->end()) {
      if (!o->is_string() || !parse_orientation(o->get<std::string>(), cfg.screen.orientation))
        throw std::runtime_error(
            "screen.orientation must be portrait, portrait-upside-down, landscape-left or "
            "landscape-right");
    } else {
      // Without an orientation key the size decides: 720x1280 gives Portrait, while 1280x720 and a
      // square 800x800 give LandscapeLeft. If only a width of 600 is given, the default height of
      // 720 makes it Portrait.
      cfg.screen.orientation =
          cfg.screen.height > cfg.screen.width ? Orientation::Portrait : Orientation::LandscapeLeft;
    }
  }
  if (auto it = doc.find("packages"); it != doc.end()) {
    if (!it->is_array()) throw std::runtime_error("packages must be a list");
    // A list in the file replaces the default entry instead of adding to it, so the game's own
    // package is installed only if listed, and an empty list leaves no packages at all.
    cfg.packages.clear();
    std::set<std::string> seen;
    for (const auto& p : *it) {
      InstalledPackage pkg;
      // A plain text is short for an object with just a name; launcher keeps its default of true.
      if (p.is_string()) {
        pkg.name = p.get<std::string>();
      } else {
        only_keys(p, "packages[]", {"name", "launcher"});
        // read() passes over an absent key in silence, so a required key needs its own test.
        if (!p.contains("name")) throw std::runtime_error("packages[] needs a name");
        read(p, "name", "packages[]", pkg.name);
        read(p, "launcher", "packages[]", pkg.launcher);
      }
      if (pkg.name.empty()) throw std::runtime_error("packages[] name is empty");
      // insert() reports false for a name already in the set. Device::install relies on unique
      // names, since it changes the first match and stops.
      if (!seen.insert(pkg.name).second)
        throw std::runtime_error("package " + pkg.name + " is listed twice");
      cfg.packages.push_back(std::move(pkg));
    }
  }
  if (auto it = doc.find("ads"); it != doc.end()) {
    only_keys(
        *it, "ads",
        {"fill", "load_delay", "failure_message", "video_seconds", "reward_type", "reward_amount"});
    // A kind left out keeps its default of true, so setting only banner to false leaves the other
    // two filling.
    if (auto f = it->find("fill"); f != it->end()) {
      only_keys(*f, "ads.fill", {"banner", "interstitial", "rewarded"});
      read(*f, "banner", "ads.fill", cfg.ads.fill_banner);
      read(*f, "interstitial", "ads.fill", cfg.ads.fill_interstitial);
      read(*f, "rewarded", "ads.fill", cfg.ads.fill_rewarded);
    }
    read(*it, "load_delay", "ads", cfg.ads.load_delay);
    read(*it, "failure_message", "ads", cfg.ads.failure_message);
    read(*it, "video_seconds", "ads", cfg.ads.video_seconds);
    read(*it, "reward_type", "ads", cfg.ads.reward_type);
    read(*it, "reward_amount", "ads", cfg.ads.reward_amount);
    check_seconds(cfg.ads.load_delay, "ads.load_delay");
    check_seconds(cfg.ads.video_seconds, "ads.video_seconds");
  }
  if (auto it = doc.find("leaderboard"); it != doc.end()) {
    only_keys(*it, "leaderboard", {"account", "sign_in", "delay"});
    read(*it, "account", "leaderboard", cfg.leaderboard.account);
    read(*it, "sign_in", "leaderboard", cfg.leaderboard.sign_in_succeeds);
    read(*it, "delay", "leaderboard", cfg.leaderboard.sign_in_delay);
    check_seconds(cfg.leaderboard.sign_in_delay, "leaderboard.delay");
  }
  return cfg;
}

DeviceConfig load_device_config(const std::filesystem::path& file, const std::string& own_package) {
  // Kept apart from the config the parser fills: if parsing throws halfway, the values read so far
  // are dropped and the caller gets pure defaults, not a mix.
  DeviceConfig defaults;
  defaults.packages.push_back({own_package, true});
  const storage::ReadResult r = storage::read_data_file(file, kMaxDeviceFileBytes);
  // A missing file is a normal setup, so it gets no log line, unlike the two failures below.
  if (r.missing()) return defaults;
  if (!r.ok()) {
    log().write("device: cannot read " + file.string() + " (" + r.reason +
                "); using the default device");
    return defaults;
  }
  try {
    return parse_device_config(r.bytes, own_package);
  } catch (const std::exception& e) {
    log().write("device: " + file.string() + " is malformed (" + e.what() +
                "); using the default device");
    return defaults;
  }
}

// --- Device -----------------------------------------------------------------------

bool Device::is_installed(const std::string& package) const {
  return std::any_of(cfg_.packages.begin(), cfg_.packages.end(),
                     [&](const InstalledPackage& p) { return p.name == package; });
}

// A package installed with launcher off is found by is_installed but not here.
bool Device::has_launch_intent(const std::string& package) const {
  return std::any_of(cfg_.packages.begin(), cfg_.packages.end(),
                     [&](const InstalledPackage& p) { return p.name == package && p.launcher; });
}

// Updates a known name in place, which keeps names unique. Calling it without the second argument
// turns the launcher entry back on for a package that had it off.
void Device::install(const std::string& package, bool launcher) {
  for (auto& p : cfg_.packages) {
    if (p.name == package) {
      p.launcher = launcher;
      return;
    }
  }
  cfg_.packages.push_back({package, launcher});
}

bool Device::remove(const std::string& package) {
  // erase_if returns how many entries went, so an unknown package gives false and leaves the list
  // as it was.
  const auto n =
      std::erase_if(cfg_.packages, [&](const InstalledPackage& p) { return p.name == package; });
  return n > 0;
}

void Device::apply_screen(Screen& s) const {
  s.width = cfg_.screen.width;
  s.height = cfg_.screen.height;
  s.orientation = cfg_.screen.orientation;
}

// A 1280x720 screen turned to Portrait becomes 720x1280; turning it on to PortraitUpsideDown then
// changes only the orientation, since it is already taller than wide. AutoRotation names no long
// side, so the size is kept.
void Device::turn(Screen& s, Orientation o) {
  const bool want_portrait = o == Orientation::Portrait || o == Orientation::PortraitUpsideDown;
  const bool is_portrait = s.height > s.width;
  if (o != Orientation::AutoRotation && want_portrait != is_portrait && s.width != s.height)
    std::swap(s.width, s.height);
  s.orientation = o;
}

}  // namespace engine
