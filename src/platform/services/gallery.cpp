#include "platform/services/gallery.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.hpp"
#include "platform/services/sandbox.hpp"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path Gallery::index_file() const { return sandbox_.camera_roll() / ".gallery-index.json"; }

std::vector<std::string> Gallery::files() const {
  std::vector<std::string> out;
  std::ifstream in(index_file(), std::ios::binary);
  if (!in) return out;
  std::ostringstream text;
  text << in.rdbuf();
  const json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("files") || !doc["files"].is_array())
    return out;
  for (const auto& f : doc["files"])
    if (f.is_string()) out.push_back(f.get<std::string>());
  return out;
}

bool Gallery::register_file(const std::string& path) {
  const auto resolved = sandbox_.resolve(path);  // logs its own line when refused
  if (!resolved) {
    log().write("gallery: not registered (outside the device): " + path);
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(*resolved, ec)) {
    log().write("gallery: not registered (no such file): " + path);
    return false;
  }
  const std::string rel = resolved->lexically_relative(sandbox_.root()).generic_string();
  std::vector<std::string> list = files();
  if (std::find(list.begin(), list.end(), rel) == list.end()) list.push_back(rel);
  // Written beside and renamed over, so a crash leaves the old index or the new one.
  fs::create_directories(index_file().parent_path(), ec);
  const fs::path tmp = index_file().string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json{{"files", list}}.dump(2) << '\n';
    if (!out) {
      log().write("gallery: cannot write " + tmp.string());
      return false;
    }
  }
  fs::rename(tmp, index_file(), ec);
  if (ec) {
    log().write("gallery: cannot write " + index_file().string() + ": " + ec.message());
    return false;
  }
  log().write("gallery: registered " + rel);
  return true;
}

}  // namespace engine
