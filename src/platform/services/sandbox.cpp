#include "platform/services/sandbox.hpp"

#include <cstdlib>

#include "platform/core/log.hpp"

namespace engine {

namespace fs = std::filesystem;

Sandbox::Sandbox(fs::path root, std::string package)
    : root_(fs::weakly_canonical(fs::absolute(root))), package_(std::move(package)) {
  std::error_code ec;
  fs::create_directories(persistent_data_path(), ec);
  fs::create_directories(camera_roll(), ec);
  if (ec) log().write("sandbox: cannot create folders in " + root_.string() + ": " + ec.message());
}

fs::path Sandbox::persistent_data_path() const {
  return root_ / "Android" / "data" / package_ / "files";
}

std::optional<fs::path> Sandbox::resolve(const std::string& script_path) const {
  fs::path p(script_path);
  if (p.is_relative()) p = persistent_data_path() / p;
  const fs::path norm = fs::weakly_canonical(p).lexically_normal();
  auto [root_end, nothing] = std::mismatch(root_.begin(), root_.end(), norm.begin(), norm.end());
  if (root_end != root_.end()) {
    log().write("sandbox: refused path outside the device folder: " + script_path);
    return std::nullopt;
  }
  return norm;
}

fs::path Sandbox::default_root() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "pocket-riddles";
  if (const char* h = std::getenv("HOME"); h && *h)
    return fs::path(h) / ".local" / "share" / "pocket-riddles";
  return fs::temp_directory_path() / "pocket-riddles";
}

}  // namespace engine
