#pragma once
// A fresh device folder for one run that must not touch a player's real
// data (the headless driver and the demo without --device-root): made
// under the temporary folder, removed with everything in it when this
// object goes, unless kept (--keep-device), in which case one line on
// stderr says where it stays.
#include <filesystem>
#include <optional>
#include <string>

namespace app {

class ScratchDevice {
 public:
  // Nothing, with `error` set, when the folder cannot be made.
  static std::optional<ScratchDevice> make(const std::string& prefix, bool keep,
                                           std::string& error);
  ScratchDevice(ScratchDevice&& other) noexcept;
  ScratchDevice& operator=(ScratchDevice&& other) noexcept;
  ~ScratchDevice();
  const std::filesystem::path& path() const { return path_; }

 private:
  void release();
  ScratchDevice(std::filesystem::path path, bool keep) : path_(std::move(path)), keep_(keep) {}
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace app
