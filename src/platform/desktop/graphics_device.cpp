#include "platform/desktop/graphics_device.hpp"

#include <string>

namespace engine {

bool has_graphics_device(const std::filesystem::path& dev) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(dev / "nvidiactl", ec)) return true;
  // Any file system error counts as no node found, and the non-throwing overloads keep a missing
  // dri folder from raising an exception.
  for (fs::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

}  // namespace engine
