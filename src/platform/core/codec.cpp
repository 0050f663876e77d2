/*
 * Converts the plain field types between their C++ form, the scene file and the driver. A scene
 * value goes straight into a field through from_json, which explains a refusal in err. A driver
 * word takes two steps: parse makes a Value of it, and from_value turns a Value into the field's
 * type, allowing a few conversions such as int to float. In the other direction, print gives text
 * and to_value gives a Value. The detail functions hold the text parsing and Value access that
 * these codecs share with the templates in the header.
 */
#include "platform/core/codec.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/components.hpp"
#include "platform/core/float_chars.hpp"
#include "platform/core/template.hpp"
#include "platform/core/texture.hpp"

namespace engine {

const Transform* TemplateRef::root_transform() const {
  return parsed ? parsed->first_root_transform() : nullptr;
}
namespace detail {

// Writes the same word for a missing object that the object codec's parse accepts, so printed text
// can be read back.
std::string path_of(const SceneObject* o) { return o ? o->path() : "none"; }

// Only these four spellings count; for others, out is left as it was.
bool parse_bool_text(std::string_view s, bool& out) {
  if (s == "true" || s == "1") return out = true, true;
  if (s == "false" || s == "0") return out = false, true;
  return false;
}

// The number must use up the whole text, so "12px" fails, as does a value too large for an int.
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

// Quoted text is read as JSON, so escapes such as \n are resolved. If it is not valid JSON, just
// the outer quotes are dropped. Text without quotes comes back unchanged.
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

// Reads n numbers parted by commas, ignoring brackets and spaces anywhere. On failure out may be
// partly written: "(1, 2)" with n = 3 fills two places and then returns false, so callers use the
// array only on success.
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

const int* value_int(const Value& v) { return std::get_if<int>(&v); }
const std::string* value_text(const Value& v) { return std::get_if<std::string>(&v); }
// The flag tells a null object reference, which callers accept and store as null, from a Value of
// another type, which they refuse.
SceneObject* value_object(const Value& v, bool& is_object) {
  const auto* r = std::get_if<Ref<SceneObject>>(&v);
  is_object = r != nullptr;
  return r ? r->get() : nullptr;
}
Value no_value() { return {}; }
Value int_value(int i) { return i; }
Value object_value(SceneObject* o) { return Ref<SceneObject>(o); }
// The number is tried first, so 2 becomes an int and other words become text. Names are not
// checked here; an unknown one is refused later, when the enum codec's from_value compares it with
// its list.
void parse_enum_word(std::string_view s, Value& out) {
  int i;
  if (parse_int_text(s, i))
    out = i;
  else
    out = unquote_text(s);
}

}  // namespace detail

// --- the codecs of the plain field types ---------------------------------------
// (here, not in the header: every script's include would parse them)

#define PR_CODEC_TYPE_ERROR(expected) \
  (err = std::string("expected ") + expected + ", got " + j.kind(), false)

// The error macro fills err from the local j and yields false, so it can stand directly in a
// return. The file form is strict: a number is no boolean here, though from_value takes one.
bool Codec<bool>::from_json(const SceneValue& j, bool& v, LoadContext&, std::string& err) {
  if (!j.is_boolean()) return PR_CODEC_TYPE_ERROR("a boolean");
  v = j.boolean();
  return true;
}

std::string Codec<bool>::print(bool v) { return v ? "true" : "false"; }

// An int other than 0 counts as true.
bool Codec<bool>::from_value(const Value& in, bool& v) {
  if (auto* b = std::get_if<bool>(&in)) return v = *b, true;
  if (auto* i = std::get_if<int>(&in)) return v = *i != 0, true;
  return false;
}

bool Codec<bool>::parse(std::string_view s, Value& out, PathResolver, void*) {
  bool b;
  if (!detail::parse_bool_text(s, b)) return false;
  out = b;
  return true;
}

Value Codec<bool>::to_value(bool v) { return v; }

bool Codec<int>::from_json(const SceneValue& j, int& v, LoadContext&, std::string& err) {
  if (!j.is_integer()) return PR_CODEC_TYPE_ERROR("an integer");
  auto x = j.integer();
  // The range is checked on the wide value, before the cast could change it.
  if (x < INT32_MIN || x > INT32_MAX) return err = "number out of range", false;
  v = static_cast<int>(x);
  return true;
}

std::string Codec<int>::print(int v) { return std::to_string(v); }

// A boolean argument is taken as 1 or 0.
bool Codec<int>::from_value(const Value& in, int& v) {
  if (auto* i = std::get_if<int>(&in)) return v = *i, true;
  if (auto* b = std::get_if<bool>(&in)) return v = *b, true;
  return false;
}

bool Codec<int>::parse(std::string_view s, Value& out, PathResolver, void*) {
  int i;
  if (!detail::parse_int_text(s, i)) return false;
  out = i;
  return true;
}

Value Codec<int>::to_value(int v) { return v; }

// The file form takes the full 64-bit range. Driver words and call arguments travel as an int, so
// the word 3000000000 is refused by parse.
bool Codec<long long>::from_json(const SceneValue& j, long long& v, LoadContext&,
                                 std::string& err) {
  if (!j.is_integer()) return PR_CODEC_TYPE_ERROR("an integer");
  v = j.integer();
  return true;
}

std::string Codec<long long>::print(long long v) { return std::to_string(v); }

bool Codec<long long>::from_value(const Value& in, long long& v) {
  if (auto* i = std::get_if<int>(&in)) return v = *i, true;
  return false;
}

bool Codec<long long>::parse(std::string_view s, Value& out, PathResolver, void*) {
  int i;
  if (!detail::parse_int_text(s, i)) return false;
  out = i;
  return true;
}

Value Codec<long long>::to_value(long long v) { return static_cast<int>(v); }

bool Codec<float>::from_json(const SceneValue& j, float& v, LoadContext&, std::string& err) {
  if (!j.is_number()) return PR_CODEC_TYPE_ERROR("a number");
  v = j.number();
  return true;
}

std::string Codec<float>::print(float v) { return format_float(v); }

// A whole number is accepted too, so an argument of 3 arrives as 3.0; a boolean is not.
bool Codec<float>::from_value(const Value& in, float& v) {
  if (auto* f = std::get_if<float>(&in)) return v = *f, true;
  if (auto* i = std::get_if<int>(&in)) return v = static_cast<float>(*i), true;
  return false;
}

bool Codec<float>::parse(std::string_view s, Value& out, PathResolver, void*) {
  float f;
  if (!detail::parse_float_text(s, f)) return false;
  out = f;
  return true;
}

Value Codec<float>::to_value(float v) { return v; }

bool Codec<std::string>::from_json(const SceneValue& j, std::string& v, LoadContext&,
                                   std::string& err) {
  if (!j.is_string()) return PR_CODEC_TYPE_ERROR("a string");
  v = j.text();
  return true;
}

std::string Codec<std::string>::print(const std::string& v) { return format_string(v); }

bool Codec<std::string>::from_value(const Value& in, std::string& v) {
  if (auto* s = std::get_if<std::string>(&in)) return v = *s, true;
  return false;
}

// Succeeds for any text, as a word without quotes stands for itself.
bool Codec<std::string>::parse(std::string_view s, Value& out, PathResolver, void*) {
  out = detail::unquote_text(s);
  return true;
}

Value Codec<std::string>::to_value(const std::string& v) { return v; }

bool Codec<Vec2>::from_json(const SceneValue& j, Vec2& v, LoadContext&, std::string& err) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    return PR_CODEC_TYPE_ERROR("[x, y]");
  v = {j[0].number(), j[1].number()};
  return true;
}

std::string Codec<Vec2>::print(Vec2 v) { return format_vec(v); }

bool Codec<Vec2>::from_value(const Value& in, Vec2& v) {
  if (auto* x = std::get_if<Vec2>(&in)) return v = *x, true;
  return false;
}

bool Codec<Vec2>::parse(std::string_view s, Value& out, PathResolver, void*) {
  float f[2];
  if (!detail::parse_vec_text(s, f, 2)) return false;
  out = Vec2{f[0], f[1]};
  return true;
}

Value Codec<Vec2>::to_value(Vec2 v) { return v; }

// The z may be left out and is then 0: [3, 4] gives (3, 4, 0). The size is checked before any
// element is read.
bool Codec<Vec3>::from_json(const SceneValue& j, Vec3& v, LoadContext&, std::string& err) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) return PR_CODEC_TYPE_ERROR("[x, y, z]");
  for (size_t i = 0; i < j.size(); ++i)
    if (!j[i].is_number()) return PR_CODEC_TYPE_ERROR("[x, y, z]");
  v = {j[0].number(), j[1].number(), j.size() == 3 ? j[2].number() : 0.0f};
  return true;
}

std::string Codec<Vec3>::print(Vec3 v) { return format_vec(v); }

// A Vec2 argument is widened through Vec3's own constructor.
bool Codec<Vec3>::from_value(const Value& in, Vec3& v) {
  if (auto* x = std::get_if<Vec3>(&in)) return v = *x, true;
  if (auto* x = std::get_if<Vec2>(&in)) return v = Vec3(*x), true;
  return false;
}

// Three numbers are tried before two. The failed first try may have left values in f, but the
// second overwrites x and y, and z is given as 0 rather than read from f.
bool Codec<Vec3>::parse(std::string_view s, Value& out, PathResolver, void*) {
  float f[3];
  if (detail::parse_vec_text(s, f, 3)) return out = Vec3{f[0], f[1], f[2]}, true;
  if (detail::parse_vec_text(s, f, 2)) return out = Vec3{f[0], f[1], 0}, true;
  return false;
}

Value Codec<Vec3>::to_value(Vec3 v) { return v; }

bool Codec<Ref<SceneObject>>::from_json(const SceneValue& j, Ref<SceneObject>& v, LoadContext& ctx,
                                        std::string& err) {
  if (j.is_null()) return v = nullptr, true;
  if (!j.is_string()) return PR_CODEC_TYPE_ERROR("an object path");
  SceneObject* o = ctx.object(j.text(), nullptr, err);
  // Success is judged by err and not by the pointer, because a good path also gives nullptr while
  // validating. The caller must therefore pass err in empty, or a valid path would be refused.
  if (!err.empty()) return false;
  v = o;
  return true;
}

std::string Codec<Ref<SceneObject>>::print(const Ref<SceneObject>& v) {
  return detail::path_of(v.get());
}

bool Codec<Ref<SceneObject>>::from_value(const Value& in, Ref<SceneObject>& v) {
  if (auto* r = std::get_if<Ref<SceneObject>>(&in)) return v = *r, true;
  // An empty Value clears the reference, just as null does in a scene file.
  if (std::holds_alternative<std::monostate>(in)) return v = nullptr, true;
  return false;
}

// The word for no object is handled before the resolver is asked; a path that the resolver cannot
// find is an error and does not become a null reference. Component references use this parse as
// well.
bool Codec<Ref<SceneObject>>::parse(std::string_view s, Value& out, PathResolver resolve,
                                    void* ctx) {
  if (s == "none") return out = Ref<SceneObject>{}, true;
  SceneObject* o = resolve(ctx, s);
  if (!o) return false;
  out = Ref<SceneObject>(o);
  return true;
}

Value Codec<Ref<SceneObject>>::to_value(const Ref<SceneObject>& v) { return v; }

std::string Codec<Color>::print(Color v) { return format_color(v); }

// Colours come from scene files and can be printed, but they cannot be passed as arguments:
// from_value and parse refuse everything, and to_value gives an empty Value.
bool Codec<Color>::from_value(const Value&, Color&) { return false; }

bool Codec<Color>::parse(std::string_view, Value&, PathResolver, void*) { return false; }

Value Codec<Color>::to_value(Color) { return {}; }

std::string Codec<TemplateRef>::print(const TemplateRef& v) {
  return v ? format_string(v.path) : "none";
}

#undef PR_CODEC_TYPE_ERROR

bool Codec<Color>::from_json(const SceneValue& j, Color& v, LoadContext&, std::string& err) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Starting from ones makes a colour with three channels opaque. Channel numbers are stored as
    // written, without clamping to 0..1.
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
    // The digits are checked beforehand because strtol would stop quietly at a bad character. The
    // leading # is optional. "#FF8000" gives 1, about 0.502 and 0, with alpha 1 as there is no
    // fourth pair. Text of another length or with other characters falls through to the general
    // error below.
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

// Prints the size of the sprite's rectangle, with fractions cut off, so 64 by 32 gives 64x32.
std::string Codec<SpriteRef>::print(const SpriteRef& v) {
  if (!v) return "none";
  return std::to_string(static_cast<int>(v->rect.w)) + "x" +
         std::to_string(static_cast<int>(v->rect.h));
}

std::string Codec<TextureRef>::print(const TextureRef& v) {
  if (!v) return "none";
  return std::to_string(v->width) + "x" + std::to_string(v->height);
}

// Shows the clip's path as formatted text, and the bare word none when there is no clip.
std::string Codec<ClipRef>::print(const ClipRef& v) { return v ? format_string(v->path) : "none"; }

}  // namespace engine
