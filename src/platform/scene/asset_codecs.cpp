/*
 * Turns the JSON values by which scenes name assets into references from the asset cache. The
 * read_asset overloads share one pattern: null clears the target and succeeds, a value of the
 * wrong shape fills err and gives false, and a path goes to the cache. Sprites may also come as an
 * object, which is checked key by key first. A missing picture or sound still counts as success,
 * because the cache logs it, while a missing template throws and is turned into err here.
 */
#include "platform/scene/asset_codecs.hpp"

#include "platform/core/scene_value_json.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"

namespace engine {

namespace {
// Keys absent from the object leave o at its defaults. On failure path and o may be half filled,
// so read_asset returns before it uses them.
bool read_sprite_options(const nlohmann::json& j, std::string& path, SpriteOptions& o,
                         std::string& err) {
  if (j.is_string()) {
    path = j.get<std::string>();
    return true;
  }
  if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
    return err = "expected a picture path or {\"path\": …}", false;
  auto numbers = [](const nlohmann::json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (auto& e : v)
      if (!e.is_number()) return false;
    return true;
  };
  for (auto& [k, val] : j.items()) {
    if (k == "path") {
      path = val.get<std::string>();
    } else if (k == "pixelsPerUnit") {
      // Written as !(x > 0) so that NaN, for which every comparison is false, is refused along
      // with zero and negatives.
      if (!val.is_number() || !(val.get<float>() > 0))
        return err = "sprite pixelsPerUnit must be a number above 0", false;
      o.pixels_per_unit = val.get<float>();
    } else if (k == "pivot") {
      if (!numbers(val, 2)) return err = "sprite pivot must be [x, y]", false;
      o.pivot = {val[0].get<float>(), val[1].get<float>()};
    } else if (k == "rect") {
      if (!numbers(val, 4)) return err = "sprite rect must be [x, y, w, h] in pixels", false;
      o.rect = {val[0].get<float>(), val[1].get<float>(), val[2].get<float>(), val[3].get<float>()};
    } else {
      return err = "unknown sprite key \"" + k + "\"", false;
    }
  }
  return true;
}
}  // namespace

bool AssetLoadContext::read_asset(const SceneValue& value, SpriteRef& v, std::string& err) {
  const nlohmann::json& j = json_of(value);
  if (j.is_null()) return v = nullptr, true;
  std::string path;
  SpriteOptions o;
  if (!read_sprite_options(j, path, o, err)) return false;
  v = assets_.sprite(path, o);
  return true;
}

bool AssetLoadContext::read_asset(const SceneValue& value, TextureRef& v, std::string& err) {
  const nlohmann::json& j = json_of(value);
  if (j.is_null()) return v = nullptr, true;
  if (!j.is_string()) return err = "expected a picture path", false;
  v = assets_.texture(j.get<std::string>());
  return true;
}

bool AssetLoadContext::read_asset(const SceneValue& value, ClipRef& v, std::string& err) {
  const nlohmann::json& j = json_of(value);
  if (j.is_null()) return v = nullptr, true;
  if (!j.is_string()) return err = "expected a sound path", false;
  v = assets_.clip(j.get<std::string>());
  return true;
}

bool AssetLoadContext::read_asset(const SceneValue& value, TemplateRef& v, std::string& err) {
  const nlohmann::json& j = json_of(value);
  if (j.is_null()) return v = {}, true;
  if (!j.is_string()) return err = "expected a template path", false;
  // load_template throws before either assignment happens, so a failed load leaves v as it was.
  try {
    v.parsed = assets_.load_template(j.get<std::string>());
    v.path = j.get<std::string>();
  } catch (const SceneError& e) {
    err = e.what();
    return false;
  }
  return true;
}

}  // namespace engine
