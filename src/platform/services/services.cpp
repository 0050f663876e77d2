#include "platform/services/services.hpp"

#include "platform/net/download.hpp"
#include "platform/prefs/pref_store.hpp"

namespace engine {

Services::Services(std::filesystem::path device_root, std::string package,
                   std::filesystem::path assets_root)
    : sandbox_(std::make_unique<Sandbox>(device_root.empty() ? Sandbox::default_root() : device_root,
                                         std::move(package))),
      prefs_(std::make_unique<PrefStore>(sandbox_->prefs_file())),
      downloads_(std::make_unique<Downloader>(std::move(assets_root))) {}

Services::~Services() = default;

void Services::pump() { downloads_->pump(); }

}  // namespace engine
