#pragma once
// The script registry: every component type registers, next to its own
// code, its fields (read from scene files and by the driver's `get`), its
// class-wide fields (the driver's `static`) and its public operations (timed
// calls by name, button bindings, the driver's `call`).
//
//   void GamePlayManager::describe(engine::ClassBuilder<GamePlayManager>& c) {
//     c.field("Levels", &GamePlayManager::Levels)
//      .method("HintUse", &GamePlayManager::HintUse)
//      .static_field("Instance", &GamePlayManager::Instance);
//   }
//   ...and in the folder's register function:
//   engine::register_class<GamePlayManager>("GamePlayManager");
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/codec.hpp"

namespace engine {
class Script;

struct FieldInfo {
  std::string name;
  std::string type;
  // Reads the field from a scene value; false with `err` on a bad value.
  std::function<bool(void* self, const SceneValue&, LoadContext&, std::string& err)> load;
  std::function<std::string(const void* self)> print;
};

struct StaticInfo {
  std::string name;
  std::string type;
  std::function<std::string()> print;
  std::function<void()> reset;  // back to the value it had when it was registered
};

// Raised by a bound call whose arguments do not fit its parameters.
struct BadArguments : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MethodInfo {
  std::string name;
  std::vector<std::string> params;  // codec names, for messages
  bool is_static = false;
  // Runs the call; returns the printed result, or "ok" when there is none.
  std::function<std::string(void* self, std::span<const Value> args)> call;
  // Parses driver words into arguments; false when a word does not fit.
  std::function<bool(std::span<const std::string> words, std::vector<Value>& out, PathResolver,
                     void* resolver_ctx, std::string& err)>
      parse_args;
  // Reads a bound call's argument from a scene file.
  std::function<bool(const SceneValue&, std::vector<Value>& out, LoadContext&, std::string& err)>
      load_args;
};

struct ClassInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  bool is_script = false;
  // A script class with an update() of its own: the engine calls update()
  // each frame only on those (true for a class it cannot tell).
  bool updates = true;
  // The instance of this class on an object (a component, or the object's
  // transform for the pseudo class "Transform"); nullptr when it has none.
  std::function<void*(SceneObject&)> find;
  // Adds a new instance to an object; null for classes that cannot be added.
  std::function<Component*(SceneObject&)> add;
  std::vector<FieldInfo> fields;
  std::vector<StaticInfo> statics;
  std::vector<MethodInfo> methods;

  const FieldInfo* field(std::string_view n) const;
  const StaticInfo* static_field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
};

class Registry {
 public:
  Registry();
  ~Registry();
  static Registry& instance();
  ClassInfo& add(ClassInfo info);
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
  // Puts every class-wide field back to its registered value (tests).
  void reset_statics() const;

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  struct Index;  // by name and by type (registry.cpp): no <map> in scripts' include
  std::unique_ptr<Index> index_;
};

namespace detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class... A, size_t... I>
std::tuple<Bare<A>...> convert_args([[maybe_unused]] std::span<const Value> args,
                                    std::index_sequence<I...>) {
  std::tuple<Bare<A>...> out;
  bool ok = true;
  ((ok = ok && Codec<Bare<A>>::from_value(args[I], std::get<I>(out))), ...);
  if (!ok) throw BadArguments("argument does not fit the parameter");
  return out;
}

// The builders' non-template work, in registry.cpp: what a template's body
// does without its parameters is compiled in every file that includes this
// header (every script), so it is kept out of it.
bool words_count_fits(std::size_t want, std::size_t got, std::string& err);
// `out` becomes `n` empty values; the place of argument i.
void reset_args(std::vector<Value>& out, std::size_t n);
Value& arg_at(std::vector<Value>& out, std::size_t i);
void add_arg(std::vector<Value>& out, Value v);
std::string bad_word(std::size_t i, const std::string& word, const char* type);
void add_field(ClassInfo& c, FieldInfo f);
void add_static(ClassInfo& c, StaticInfo s);
void add_method(ClassInfo& c, MethodInfo m);
MethodInfo named_method(std::string name, std::vector<std::string> params);

template <class R>
std::string print_result(R&& r) {
  return Codec<Bare<R>>::print(r);
}

template <class... A>
MethodInfo make_method_common(std::string name) {
  MethodInfo m = named_method(std::move(name), {Codec<Bare<A>>::name...});
  m.parse_args = [](std::span<const std::string> words, std::vector<Value>& out,
                    [[maybe_unused]] PathResolver resolve, [[maybe_unused]] void* rctx,
                    std::string& err) {
    constexpr size_t n = sizeof...(A);
    if (!words_count_fits(n, words.size(), err)) return false;
    reset_args(out, n);
    [[maybe_unused]] size_t i = 0;
    bool ok = true;
    (([&] {
       if (!ok) return;
       if (!Codec<Bare<A>>::parse(words[i], arg_at(out, i), resolve, rctx)) {
         err = bad_word(i, words[i], Codec<Bare<A>>::name);
         ok = false;
       }
       ++i;
     }()),
     ...);
    return ok;
  };
  m.load_args = [](const SceneValue& j, std::vector<Value>& out, LoadContext& ctx,
                   std::string& err) {
    constexpr size_t n = sizeof...(A);
    reset_args(out, 0);
    if constexpr (n == 0) {
      if (!j.is_null()) return err = "this method takes no argument", false;
      return true;
    } else if constexpr (n == 1) {
      if (j.is_null()) return err = "this method takes one argument", false;
      using P = Bare<std::tuple_element_t<0, std::tuple<A...>>>;
      P v{};
      if (!Codec<P>::from_json(j, v, ctx, err)) return false;
      add_arg(out, Codec<P>::to_value(v));
      return true;
    } else {
      return err = "bound calls take at most one argument", false;
    }
  };
  return m;
}

}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // A data member of T or of one of its bases.
  template <class M, class B>
  requires std::is_base_of_v<B, T> ClassBuilder& field(const char* name, M B::*member) {
    FieldInfo f;
    f.name = name;
    f.type = Codec<M>::name;
    f.load = [member](void* self, const SceneValue& j, LoadContext& ctx, std::string& err) {
      M tmp{};
      if (!Codec<M>::from_json(j, tmp, ctx, err)) return false;
      if (!ctx.validating()) static_cast<T*>(self)->*member = std::move(tmp);
      return true;
    };
    f.print = [member](const void* self) {
      return Codec<M>::print(static_cast<const T*>(self)->*member);
    };
    detail::add_field(info_, std::move(f));
    return *this;
  }

  // A field reached through accessors (built-in components).
  template <class M, class B, class S>
  ClassBuilder& property(const char* name, M (B::*get)() const, S set) {
    using V = detail::Bare<M>;
    FieldInfo f;
    f.name = name;
    f.type = Codec<V>::name;
    f.load = [set](void* self, const SceneValue& j, LoadContext& ctx, std::string& err) {
      if constexpr (std::is_null_pointer_v<S>) {
        (void)self, (void)j, (void)ctx, (void)set;
        return err = "read-only field", false;
      } else {
        V tmp{};
        if (!Codec<V>::from_json(j, tmp, ctx, err)) return false;
        if (!ctx.validating()) (static_cast<T*>(self)->*set)(tmp);
        return true;
      }
    };
    f.print = [get](const void* self) {
      return Codec<V>::print((static_cast<const T*>(self)->*get)());
    };
    detail::add_field(info_, std::move(f));
    return *this;
  }

  template <class S>
  ClassBuilder& static_field(const char* name, S* ptr) {
    StaticInfo s;
    s.name = name;
    s.type = Codec<S>::name;
    s.print = [ptr] { return Codec<S>::print(*ptr); };
    s.reset = [ptr, initial = *ptr] { *ptr = initial; };
    detail::add_static(info_, std::move(s));
    return *this;
  }

  // A member function of T or of one of its bases, const or not.
  template <class R, class B, class... A>
  requires std::is_base_of_v<B, T> ClassBuilder& method(const char* name, R (B::*fn)(A...) const) {
    return add_method<R, A...>(name, [fn](T* obj, auto&&... a) -> R { return (obj->*fn)(a...); });
  }
  template <class R, class B, class... A>
  requires std::is_base_of_v<B, T> ClassBuilder& method(const char* name, R (B::*fn)(A...)) {
    return add_method<R, A...>(name, [fn](T* obj, auto&&... a) -> R { return (obj->*fn)(a...); });
  }

 private:
  template <class R, class... A, class F>
  ClassBuilder& add_method(const char* name, F fn) {
    MethodInfo m = detail::make_method_common<A...>(name);
    m.call = [fn](void* self, std::span<const Value> args) -> std::string {
      if (args.size() != sizeof...(A)) throw BadArguments("wrong number of arguments");
      auto tup = detail::convert_args<A...>(args, std::index_sequence_for<A...>{});
      auto* obj = static_cast<T*>(self);
      if constexpr (std::is_void_v<R>) {
        std::apply([&](auto&&... a) { fn(obj, a...); }, tup);
        return "ok";
      } else {
        return detail::print_result(std::apply([&](auto&&... a) { return fn(obj, a...); }, tup));
      }
    };
    detail::add_method(info_, std::move(m));
    return *this;
  }

 public:
  template <class R, class... A>
  ClassBuilder& static_method(const char* name, R (*fn)(A...)) {
    MethodInfo m = detail::make_method_common<A...>(name);
    m.is_static = true;
    m.call = [fn](void*, std::span<const Value> args) -> std::string {
      if (args.size() != sizeof...(A)) throw BadArguments("wrong number of arguments");
      auto tup = detail::convert_args<A...>(args, std::index_sequence_for<A...>{});
      if constexpr (std::is_void_v<R>) {
        std::apply([&](auto&&... a) { fn(a...); }, tup);
        return "ok";
      } else {
        return detail::print_result(std::apply([&](auto&&... a) { return fn(a...); }, tup));
      }
    };
    detail::add_method(info_, std::move(m));
    return *this;
  }

 private:
  ClassInfo& info_;
};

// Whether script class T (or a base between it and Script) declares
// update(); an update() that is not public counts as one.
template <class T>
constexpr bool declares_update() {
  if constexpr (requires { &T::update; })
    return !std::is_same_v<decltype(&T::update), void (Script::*)()>;
  else
    return true;
}

// Registers component type T under `name`; T::describe(ClassBuilder<T>&) is
// called when T has one. Registering the same name twice keeps the first.
template <class T>
ClassInfo& register_class(const char* name) {
  if (auto* existing = Registry::instance().find(name)) return const_cast<ClassInfo&>(*existing);
  ClassInfo info;
  info.name = name;
  info.type = std::type_index(typeid(T));
  if constexpr (std::is_base_of_v<Component, T>) {
    info.find = [](SceneObject& o) -> void* { return o.get<T>(); };
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      info.add = [](SceneObject& o) -> Component* { return &o.add<T>(); };
    }
  }
  info.is_script = std::is_base_of_v<Script, T>;
  if constexpr (std::is_base_of_v<Script, T>) info.updates = declares_update<T>();
  ClassInfo& stored = Registry::instance().add(std::move(info));
  if constexpr (requires(ClassBuilder<T> & b) { T::describe(b); }) {
    ClassBuilder<T> b(stored);
    T::describe(b);
  }
  return stored;
}

}  // namespace engine
