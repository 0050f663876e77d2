#pragma once
// The device sandbox: one folder that plays the phone.
//   <root>/Android/data/<package>/files/   persistent data folder
//   <root>/DCIM/                           camera roll (and .gallery-index.json)
//   <root>/device.json                     the emulated device (device.hpp)
//   <root>/prefs.db                        the preference store
//   <root>/leaderboard.json                stored score reports
//   <root>/opened-urls.txt                 every URL the game opened
//   <root>/log.txt                         the desktop's log (and log.txt.1)
//   <root>/in-use.lock                     locked by the program that owns the folder
//                                          (storage/folder_lock.hpp)
// At start, unfinished files that an interrupted write left behind
// (screenshots "*.png.part" in the camera roll or the data folder, the data
// files' temporary copies) are removed, with one log line.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Sandbox {
 public:
  Sandbox(std::filesystem::path root, std::string package);
  const std::filesystem::path& root() const { return root_; }
  const std::string& package() const { return package_; }
  std::filesystem::path persistent_data_path() const;
  std::filesystem::path camera_roll() const { return root_ / "DCIM"; }
  std::filesystem::path prefs_file() const { return root_ / "prefs.db"; }
  std::filesystem::path device_file() const { return root_ / "device.json"; }
  // Resolves a path a script built (absolute, or relative to the persistent
  // data folder) and returns it, normalised, only when it stays inside the
  // sandbox (symbolic links followed as far as the path exists); otherwise
  // logs one line naming it and returns nothing.
  std::optional<std::filesystem::path> resolve(const std::string& script_path) const;

  // Default root: $XDG_DATA_HOME/pocket-riddles (or ~/.local/share/...);
  // empty when the user has no home folder (user_folders.hpp).
  static std::filesystem::path default_root();

 private:
  void remove_leftovers() const;
  std::filesystem::path root_;
  std::string package_;
};

}  // namespace engine
