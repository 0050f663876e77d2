#pragma once
// How each field type is read from a scene file, printed for the driver and
// converted from a call argument. One Codec<T> specialisation per type; the
// registry picks them up through the member pointers given to ClassBuilder.
// One piece (about 440 lines): the codecs are alike, and a reader finds
// every field type of the scene format in one place.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine_fwd.hpp"
#include "platform/core/object.hpp"
#include "platform/core/scene_value.hpp"
#include "platform/core/value.hpp"

namespace engine {

struct Sprite;
struct Texture;
struct AudioClip;
class Template;

// A reference to an object template ("templates/tick.json").
struct TemplateRef {
  std::shared_ptr<const Template> parsed;
  std::string path;
  explicit operator bool() const { return parsed != nullptr; }
  // The transform of the template's first root as written; nullptr for
  // none or an empty template.
  const Transform* root_transform() const;
};
using SpriteRef = std::shared_ptr<Sprite>;
using TextureRef = std::shared_ptr<Texture>;
using ClipRef = std::shared_ptr<AudioClip>;

// What a codec needs while a scene or template is read. The loader runs
// every codec twice: once validating (objects are looked up in the parsed
// file, nothing is created) and once building the real objects.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual bool validating() const = 0;
  // The object at `path` ("/Root/Child"); when `component` is given it must
  // carry one. On failure returns nullptr and fills `err`. While validating
  // it returns nullptr with an empty `err` for a good path.
  virtual SceneObject* object(std::string_view path, const ClassInfo* component,
                              std::string& err) = 0;
  // Asset references (pictures, sounds, templates) are resolved by the
  // scene loader, which owns the asset cache: false with `err` on a bad value.
  virtual bool read_asset(const SceneValue& j, SpriteRef& v, std::string& err) = 0;
  virtual bool read_asset(const SceneValue& j, TextureRef& v, std::string& err) = 0;
  virtual bool read_asset(const SceneValue& j, ClipRef& v, std::string& err) = 0;
  virtual bool read_asset(const SceneValue& j, TemplateRef& v, std::string& err) = 0;
};

// Resolves an object path for the driver.
using PathResolver = SceneObject* (*)(void* ctx, std::string_view path);

// Left undefined on purpose of the language rule: using a type that has no specialisation stops at
// compile time.
template <class T>
struct Codec;  // specialised below and by scripts for their own enums

// A name's position in the array is its enumerator's value, so enumerators must run from 0 without
// gaps and in the same order as the names.
template <class E>
struct EnumNames;  // specialise: static constexpr std::array<const char*, N> names{...};

namespace detail {
std::string path_of(const SceneObject* o);
bool parse_bool_text(std::string_view s, bool& out);
bool parse_int_text(std::string_view s, int& out);
bool parse_float_text(std::string_view s, float& out);
std::string unquote_text(std::string_view s);
bool parse_vec_text(std::string_view s, float* out, int n);
// What the codec templates below do with a Value, out of line (codec.cpp):
// a template's code that does not depend on its parameter is compiled in
// every file that includes this header, and std::variant is costly.
const int* value_int(const Value& v);
const std::string* value_text(const Value& v);
SceneObject* value_object(const Value& v, bool& is_object);
Value no_value();
Value int_value(int i);
Value object_value(SceneObject* o);
// An enumeration's driver word: its number, or its name.
void parse_enum_word(std::string_view s, Value& out);
// The same, called with a template parameter so that the call waits for
// the template's use (a Value made or dropped compiles std::variant).
template <class>
Value no_value_for() {
  return no_value();
}
template <class>
Value int_value_for(int i) {
  return int_value(i);
}
}  // namespace detail

#define PR_CODEC_TYPE_ERROR(expected) \
  (err = std::string("expected ") + expected + ", got " + j.kind(), false)

template <>
struct Codec<bool> {
  static constexpr const char* name = "bool";
  static bool from_json(const SceneValue& j, bool& v, LoadContext&, std::string& err);
  static std::string print(bool v);
  static bool from_value(const Value& in, bool& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(bool v);
};

template <>
struct Codec<int> {
  static constexpr const char* name = "int";
  static bool from_json(const SceneValue& j, int& v, LoadContext&, std::string& err);
  static std::string print(int v);
  static bool from_value(const Value& in, int& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(int v);
};

template <>
struct Codec<long long> {
  static constexpr const char* name = "long";
  static bool from_json(const SceneValue& j, long long& v, LoadContext&, std::string& err);
  static std::string print(long long v);
  static bool from_value(const Value& in, long long& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(long long v);
};

template <>
struct Codec<float> {
  static constexpr const char* name = "float";
  static bool from_json(const SceneValue& j, float& v, LoadContext&, std::string& err);
  static std::string print(float v);
  static bool from_value(const Value& in, float& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(float v);
};

template <>
struct Codec<std::string> {
  static constexpr const char* name = "text";
  static bool from_json(const SceneValue& j, std::string& v, LoadContext&, std::string& err);
  static std::string print(const std::string& v);
  static bool from_value(const Value& in, std::string& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(const std::string& v);
};

template <>
struct Codec<Vec2> {
  static constexpr const char* name = "vector2";
  static bool from_json(const SceneValue& j, Vec2& v, LoadContext&, std::string& err);
  static std::string print(Vec2 v);
  static bool from_value(const Value& in, Vec2& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(Vec2 v);
};

template <>
struct Codec<Vec3> {
  static constexpr const char* name = "vector3";
  static bool from_json(const SceneValue& j, Vec3& v, LoadContext&, std::string& err);
  static std::string print(Vec3 v);
  static bool from_value(const Value& in, Vec3& v);
  static bool parse(std::string_view s, Value& out, PathResolver, void*);
  static Value to_value(Vec3 v);
};

template <>
struct Codec<Color> {
  static constexpr const char* name = "color";
  static bool from_json(const SceneValue& j, Color& v, LoadContext&, std::string& err);
  static std::string print(Color v);
  static bool from_value(const Value&, Color&);
  static bool parse(std::string_view, Value&, PathResolver, void*);
  static Value to_value(Color);
};

template <>
struct Codec<Ref<SceneObject>> {
  static constexpr const char* name = "object";
  static bool from_json(const SceneValue& j, Ref<SceneObject>& v, LoadContext& ctx,
                        std::string& err);
  static std::string print(const Ref<SceneObject>& v);
  static bool from_value(const Value& in, Ref<SceneObject>& v);
  static bool parse(std::string_view s, Value& out, PathResolver resolve, void* ctx);
  static Value to_value(const Ref<SceneObject>& v);
};

// A reference to a component: written in a scene as the path of its object;
// the first component of that type on the object is taken.
template <class C>
requires std::is_base_of_v<Component, C>
struct Codec<Ref<C>> {
  static constexpr const char* name = "component";
  static bool from_json(const SceneValue& j, Ref<C>& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return PR_CODEC_TYPE_ERROR("an object path");
    SceneObject* o = ctx.object(j.text(), class_info_of<C>(), err);
    if (!err.empty()) return false;
    v = o ? o->get<C>() : nullptr;
    return true;
  }
  static std::string print(const Ref<C>& v) {
    auto* c = v.get();
    return c ? detail::path_of(&c->object()) : "none";
  }
  static bool from_value(const Value& in, Ref<C>& v) {
    bool is_object = false;
    SceneObject* o = detail::value_object(in, is_object);
    if (!is_object) return false;
    v = o ? o->get<C>() : nullptr;
    return true;
  }
  static bool parse(std::string_view s, Value& out, PathResolver resolve, void* ctx) {
    return Codec<Ref<SceneObject>>::parse(s, out, resolve, ctx);
  }
  static Value to_value(const Ref<C>& v) {
    auto* c = v.get();
    return detail::object_value(c ? &c->object() : nullptr);
  }
};

// Pictures, sounds and templates are resolved by the scene loader, which
// owns the asset cache; the driver neither passes nor builds them.
template <class R>
struct AssetCodec {
  static bool from_json(const SceneValue& j, R& v, LoadContext& ctx, std::string& err) {
    return ctx.read_asset(j, v, err);
  }
  static bool from_value(const Value&, R&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const R&) { return detail::no_value_for<R>(); }
};

template <>
struct Codec<SpriteRef> : AssetCodec<SpriteRef> {
  static constexpr const char* name = "sprite";
  static std::string print(const SpriteRef& v);
};

template <>
struct Codec<TextureRef> : AssetCodec<TextureRef> {
  static constexpr const char* name = "texture";
  static std::string print(const TextureRef& v);
};

template <>
struct Codec<ClipRef> : AssetCodec<ClipRef> {
  static constexpr const char* name = "audio clip";
  static std::string print(const ClipRef& v);
};

template <>
struct Codec<TemplateRef> : AssetCodec<TemplateRef> {
  static constexpr const char* name = "template";
  static std::string print(const TemplateRef& v);
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr const char* name = "list";
  static bool from_json(const SceneValue& j, std::vector<T>& v, LoadContext& ctx,
                        std::string& err) {
    if (!j.is_array()) return PR_CODEC_TYPE_ERROR("a list");
    v.clear();
    v.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      T item{};
      if (!Codec<T>::from_json(j[i], item, ctx, err)) {
        err = "[" + std::to_string(i) + "]: " + err;
        return false;
      }
      v.push_back(std::move(item));
    }
    return true;
  }
  static std::string print(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      if constexpr (std::is_same_v<T, bool>)
        out += Codec<bool>::print(static_cast<bool>(v[i]));
      else
        out += Codec<T>::print(v[i]);
    }
    return out + "]";
  }
  static bool from_value(const Value&, std::vector<T>&) { return false; }
  static bool parse(std::string_view, Value&, PathResolver, void*) { return false; }
  static Value to_value(const std::vector<T>&) { return detail::no_value_for<T>(); }
};

// Enumerations: written as their name (or their number) in scene files,
// printed as their name.
template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  static constexpr const char* name = "enum";
  static bool from_json(const SceneValue& j, E& v, LoadContext&, std::string& err) {
    const auto& names = EnumNames<E>::names;
    if (j.is_integer()) {
      auto i = j.integer();
      if (i < 0 || i >= static_cast<long long>(names.size()))
        return err = "enum value out of range", false;
      v = static_cast<E>(i);
      return true;
    }
    if (j.is_string()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (j.text() == names[i]) return v = static_cast<E>(i), true;
      std::string all;
      for (auto* n : names) all += std::string(all.empty() ? "" : ", ") + n;
      return err = "unknown value " + j.dump() + " (one of: " + all + ")", false;
    }
    return PR_CODEC_TYPE_ERROR("an enum name");
  }
  static std::string print(E v) {
    const auto& names = EnumNames<E>::names;
    auto i = static_cast<size_t>(v);
    return i < names.size() ? names[i] : std::to_string(i);
  }
  static bool from_value(const Value& in, E& v) {
    if (auto* i = detail::value_int(in)) return v = static_cast<E>(*i), true;
    if (auto* s = detail::value_text(in)) {
      const auto& names = EnumNames<E>::names;
      for (size_t k = 0; k < names.size(); ++k)
        if (*s == names[k]) return v = static_cast<E>(k), true;
    }
    return false;
  }
  static bool parse(std::string_view s, Value& out, PathResolver, void*) {
    detail::parse_enum_word(s, out);
    return true;
  }
  static Value to_value(E v) { return detail::int_value_for<E>(static_cast<int>(v)); }
};

#undef PR_CODEC_TYPE_ERROR

}  // namespace engine
