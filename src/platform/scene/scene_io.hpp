#pragma once
// Helpers shared by the scene loader's files (not for scripts): reading a
// file's text, failing with a SceneError that names file and place, and the
// lookup context used while a file is checked.
#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/registry.hpp"
#include "platform/scene/asset_codecs.hpp"
#include "platform/scene/json_reader.hpp"
#include "platform/scene/scene_file.hpp"

namespace engine::scene_io {

[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& msg);
std::string read_text(const std::filesystem::path& file);
std::unique_ptr<json::Document> read_document(std::string text, const std::string& label);
// Small files (build list, settings) as the general library's value.
nlohmann::json read_small(std::string text, const std::string& label);
// Every number field holds a float or an int: a number is in range when a
// float holds it as written, finite and, unless it is 0, not rounded to 0
// (the reader keeps a number past a double's range as NaN). Ints have their
// own range in their codec, with the same words.
bool fits_float(double number);
// True when every number in `value` (a list or object too, all the way
// down) is in range; the loaders then refuse the field with
// kNumberOutOfRange.
bool numbers_in_range(const nlohmann::json& value);
inline constexpr const char* kNumberOutOfRange = "number out of range";
// Runs a field's codec; a library exception on a value of the wrong kind
// reports as a bad value.
bool load_field(const FieldInfo& f, void* self, const nlohmann::json& value, LoadContext& ctx,
                std::string& err);

// A field value as the library's value for its codec, made in a few values
// of its own that are reused: loading a field allocates nothing (beyond a
// text longer than any before it). The value returned lasts until the next call.
class FieldJson {
 public:
  explicit FieldJson(const ParsedTemplate& parsed) : parsed_(parsed), text_(std::string()) {
    for (size_t n = 0; n < lists_.size(); ++n) lists_[n] = nlohmann::json::array_t(n + 1);
  }
  const nlohmann::json& operator()(const FieldValue& v);

 private:
  const ParsedTemplate& parsed_;
  nlohmann::json null_, scalar_, text_;
  std::array<nlohmann::json, 4> lists_;
};

// Looks objects up by path in a parsed file (none for a settings file):
// used while validating.
class TemplateContext : public AssetLoadContext {
 public:
  // `mount`: for a contents template, the path of the object it fills;
  // paths elsewhere in the scene are left to the build.
  TemplateContext(const ParsedTemplate* parsed, Assets& assets, std::string mount = {})
      : AssetLoadContext(assets), parsed_(parsed), mount_(std::move(mount)) {}
  bool validating() const override { return true; }
  SceneObject* object(std::string_view path, const ClassInfo* comp, std::string& err) override {
    const TemplateObject* o = nullptr;
    if (!mount_.empty()) {
      if (!path.starts_with(mount_) || (path.size() > mount_.size() && path[mount_.size()] != '/'))
        return nullptr;  // outside the slot: checked when built
      o = parsed_->roots.empty() ? nullptr
          : path.size() == mount_.size()
              ? &parsed_->roots.front()
              : find(parsed_->roots.front().children, path.substr(mount_.size() + 1));
    } else if (parsed_ && path.size() > 1 && path[0] == '/') {
      o = find(parsed_->roots, path.substr(1));
    }
    if (!o) {
      err = "no object at path \"" + std::string(path) + "\"";
      return nullptr;
    }
    if (comp) {
      bool has = false;
      for (auto& c : parsed_->components_of(*o))
        has = has || c.cls == comp || (c.cls && comp->type == c.cls->type);
      if (!has && comp->name != "SceneObject")
        err = "object \"" + std::string(path) + "\" has no " + comp->name;
    }
    return nullptr;
  }

 private:
  // The same rule as Engine::find_path: depth first in sibling order.
  static const TemplateObject* find(const std::vector<TemplateObject>& level,
                                    std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    for (auto& o : level) {
      if (o.name != part) continue;
      if (slash == std::string_view::npos) return &o;
      if (auto* f = find(o.children, path.substr(slash + 1))) return f;
    }
    return nullptr;
  }
  const ParsedTemplate* parsed_;
  std::string mount_;
};

}  // namespace engine::scene_io
