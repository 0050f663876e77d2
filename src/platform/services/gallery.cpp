#include "platform/services/gallery.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/log.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path Gallery::index_file() const { return sandbox_.camera_roll() / ".gallery-index.json"; }

namespace {
// The index's list, or nothing (with the reason) when the file is there but
// cannot be used; a missing index is an empty list.
std::optional<std::vector<std::string>> read_index(const fs::path& file, std::string& why) {
  const storage::ReadResult r = storage::read_data_file(file);
  if (r.missing()) return std::vector<std::string>{};
  if (!r.ok()) {
    why = r.reason;
    return std::nullopt;
  }
  const json doc = json::parse(r.bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("files") ||
      !doc["files"].is_array()) {
    why = "not a {\"files\": [...]} document";
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (const auto& f : doc["files"])
    if (f.is_string()) out.push_back(f.get<std::string>());
  return out;
}
}  // namespace

std::vector<std::string> Gallery::files() const {
  std::string why;
  auto list = read_index(index_file(), why);
  if (!list) {
    log().write("gallery: " + index_file().string() + " is unreadable (" + why + ")");
    return {};
  }
  return *list;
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
  std::string why;
  auto list = read_index(index_file(), why);
  if (!list) {
    // Kept under another name: written over, the pictures it lists would be
    // lost from the gallery without a trace.
    if (!storage::set_aside(index_file(), "gallery", why)) {
      log().write("gallery: not registered (the index cannot be replaced): " + path);
      return false;
    }
    list.emplace();
  }
  if (std::find(list->begin(), list->end(), rel) == list->end()) list->push_back(rel);
  fs::create_directories(index_file().parent_path(), ec);
  if (!storage::replace_file(index_file(), json{{"files", *list}}.dump(2) + "\n", "gallery"))
    return false;
  log().write("gallery: registered " + rel);
  return true;
}

}  // namespace engine
