#include "platform/core/codec.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/components.hpp"
#include "platform/core/float_chars.hpp"
#include "platform/core/texture.hpp"

namespace engine {
namespace detail {

std::string path_of(const SceneObject* o) { return o ? o->path() : "none"; }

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

bool Codec<Color>::from_json(const SceneValue& j, Color& v, LoadContext&, std::string& err) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return err = "colour channels are numbers", false;
      c[i] = j[i].number();
    }
    v = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (j.is_string()) {
    std::string s = j.text();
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
  err = "expected a colour [r, g, b, a] or \"#RRGGBB\", got " + j.kind();
  return false;
}

std::string Codec<SpriteRef>::print(const SpriteRef& v) {
  if (!v) return "none";
  return std::to_string(static_cast<int>(v->rect.w)) + "x" +
         std::to_string(static_cast<int>(v->rect.h));
}

std::string Codec<TextureRef>::print(const TextureRef& v) {
  if (!v) return "none";
  return std::to_string(v->width) + "x" + std::to_string(v->height);
}

std::string Codec<ClipRef>::print(const ClipRef& v) { return v ? format_string(v->path) : "none"; }

}  // namespace engine
