#pragma once
// The device and network services the scripts call, owned by the engine.
#include <memory>

#include "platform/services/sandbox.hpp"

namespace engine {

class PrefStore;
class Downloader;

class Services {
 public:
  Services(std::filesystem::path device_root, std::string package,
           std::filesystem::path assets_root);
  ~Services();

  Sandbox& sandbox() { return *sandbox_; }
  PrefStore& prefs() { return *prefs_; }
  Downloader& downloads() { return *downloads_; }
  // Once per frame on the main thread: delivers finished downloads and events.
  void pump();

 private:
  std::unique_ptr<Sandbox> sandbox_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Downloader> downloads_;
};

}  // namespace engine
