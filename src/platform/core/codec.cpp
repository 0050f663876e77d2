#include "platform/core/codec.hpp"

#include <cstdlib>

#include "platform/core/float_chars.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"

namespace engine {
namespace detail {

std::string path_of(const SceneObject* o) { return o ? o->path() : "none"; }

std::string json_kind(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number_integer()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  return "an object";
}

bool parse_bool_text(std::string_view s, bool& out) {
  if (s == "true" || s == "1") return out = true, true;
  if (s == "false" || s == "0") return out = false, true;
  return false;
}

bool parse_int_text(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parse_float_text(std::string_view s, float& out) {
  if (s.empty()) return false;
  auto r = float_from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string unquote_text(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    try {
      return nlohmann::json::parse(s).get<std::string>();
    } catch (...) {
      return std::string(s.substr(1, s.size() - 2));
    }
  }
  return std::string(s);
}

bool parse_vec_text(std::string_view s, float* out, int n) {
  // "(x, y)" or "x,y"
  std::string t;
  for (char c : s)
    if (c != '(' && c != ')' && c != ' ') t += c;
  int k = 0;
  size_t start = 0;
  while (k < n) {
    size_t comma = t.find(',', start);
    std::string_view part(t.data() + start,
                          (comma == std::string::npos ? t.size() : comma) - start);
    if (!parse_float_text(part, out[k])) return false;
    ++k;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return k == n && t.find(',', start) == std::string::npos;
}

}  // namespace detail

bool Codec<Color>::from_json(const nlohmann::json& j, Color& v, LoadContext&, std::string& err) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return err = "colour channels are numbers", false;
      c[i] = j[i].get<float>();
    }
    v = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if ((s.size() == 6 || s.size() == 8) &&
        s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      auto ch = [&](size_t i) {
        return static_cast<float>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16)) / 255.0f;
      };
      v = {ch(0), ch(2), ch(4), s.size() == 8 ? ch(6) : 1.0f};
      return true;
    }
  }
  err = "expected a colour [r, g, b, a] or \"#RRGGBB\", got " + detail::json_kind(j);
  return false;
}

namespace {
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

bool Codec<SpriteRef>::from_json(const nlohmann::json& j, SpriteRef& v, LoadContext& ctx,
                                 std::string& err) {
  if (j.is_null()) return v = nullptr, true;
  std::string path;
  SpriteOptions o;
  if (!read_sprite_options(j, path, o, err)) return false;
  v = ctx.assets().sprite(path, o);
  return true;
}

std::string Codec<SpriteRef>::print(const SpriteRef& v) {
  if (!v) return "none";
  return std::to_string(static_cast<int>(v->rect.w)) + "x" +
         std::to_string(static_cast<int>(v->rect.h));
}

bool Codec<TextureRef>::from_json(const nlohmann::json& j, TextureRef& v, LoadContext& ctx,
                                  std::string& err) {
  if (j.is_null()) return v = nullptr, true;
  if (!j.is_string()) return err = "expected a picture path", false;
  v = ctx.assets().texture(j.get<std::string>());
  return true;
}

std::string Codec<TextureRef>::print(const TextureRef& v) {
  if (!v) return "none";
  return std::to_string(v->width) + "x" + std::to_string(v->height);
}

bool Codec<ClipRef>::from_json(const nlohmann::json& j, ClipRef& v, LoadContext& ctx,
                               std::string& err) {
  if (j.is_null()) return v = nullptr, true;
  if (!j.is_string()) return err = "expected a sound path", false;
  v = ctx.assets().clip(j.get<std::string>());
  return true;
}

std::string Codec<ClipRef>::print(const ClipRef& v) { return v ? format_string(v->path) : "none"; }

bool Codec<TemplateRef>::from_json(const nlohmann::json& j, TemplateRef& v, LoadContext& ctx,
                                   std::string& err) {
  if (j.is_null()) return v = {}, true;
  if (!j.is_string()) return err = "expected a template path", false;
  try {
    v.proto = ctx.assets().load_template(j.get<std::string>());
    v.path = j.get<std::string>();
  } catch (const SceneError& e) {
    err = e.what();
    return false;
  }
  return true;
}

}  // namespace engine
