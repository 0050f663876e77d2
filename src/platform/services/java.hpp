#pragma once
// The emulated Java bridge: classes by name with static fields, static and
// instance methods, objects returned or none. Errors (unknown class, method
// or field, wrong arguments, a call on none) are thrown as JavaException,
// which the caller may catch; left alone, the engine's failure policy turns
// it into one log line for the script call.
//
//   engine::JavaClass player(engine::kPlayerClass);
//   engine::JavaObject activity = player.get_static("currentActivity");
//   engine::JavaObject pm = activity.call("getPackageManager");
//   engine::JavaObject intent = pm.call("getLaunchIntentForPackage", {bundle_id});
//   bool installed = !intent.is_null();
//
// Classes the emulation provides (docs/services.md):
//   com.pocket.player.PlayerActivity      static currentActivity; getPackageManager(),
//                                         getPackageName()
//   android.content.pm.PackageManager     getLaunchIntentForPackage(String) -> Intent or none
//   android.content.Intent                getPackage()
//   com.qelt.galleryupdate.GalleryUpdate  new(); static GalleryRefresh(activity, String path)
//   com.qelt.soundpool.SoundPoool         new(); initSound(activity)
#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

inline constexpr const char* kPlayerClass = "com.pocket.player.PlayerActivity";

struct JavaException : std::runtime_error {
  explicit JavaException(const std::string& what) : std::runtime_error(what) {}
};

class JavaBridge;
class JavaValue;
struct JavaClassDef;
struct JavaInstance;
struct JavaBridgeCore;

using JavaArgs = std::vector<JavaValue>;

// An object reference, or none.
class JavaObject {
 public:
  JavaObject() = default;
  JavaObject(std::nullptr_t) {}

  bool is_null() const { return !inst_; }
  explicit operator bool() const { return !is_null(); }
  const std::string& class_name() const;  // throws on none

  // Instance method; throws JavaException on none, unknown method, bad args.
  // (JavaValue is incomplete here, so no `= {}` default: the one-word forms
  // are defined below it.)
  JavaValue call(const std::string& method, const JavaArgs& args) const;
  JavaValue call(const std::string& method) const;
  // Static method of the object's class.
  JavaValue call_static(const std::string& method, const JavaArgs& args) const;
  JavaValue call_static(const std::string& method) const;
  JavaValue get_static(const std::string& field) const;

  // The emulation's own state behind the object (nullptr on none or another type).
  template <class T>
  T* state() const;

  friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.inst_ == b.inst_; }

 private:
  friend class JavaBridge;
  friend class JavaClass;
  explicit JavaObject(std::shared_ptr<JavaInstance> i) : inst_(std::move(i)) {}
  std::shared_ptr<JavaInstance> inst_;
};

// A value crossing the bridge: none, boolean, long, double, String or object.
class JavaValue {
 public:
  JavaValue() = default;
  JavaValue(std::nullptr_t) {}
  JavaValue(bool b) : v_(b) {}
  JavaValue(int i) : v_(std::int64_t{i}) {}
  JavaValue(std::int64_t i) : v_(i) {}
  JavaValue(double d) : v_(d) {}
  JavaValue(const char* s) : v_(std::string(s ? s : "")) {}
  JavaValue(std::string s) : v_(std::move(s)) {}
  JavaValue(JavaObject o) {
    if (!o.is_null()) v_ = std::move(o);
  }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_object() const { return std::holds_alternative<JavaObject>(v_); }
  bool is_string() const { return std::holds_alternative<std::string>(v_); }
  // Conversions throw JavaException when the value is of another type.
  std::int64_t as_long() const;
  const std::string& as_string() const;
  JavaObject as_object() const;  // none stays none
  // So that `JavaObject pm = activity.call("getPackageManager");` reads plainly.
  operator JavaObject() const { return as_object(); }
  std::string describe() const;  // for log lines: null, true, 5, "text", <Class>

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, JavaObject> v_;
};

inline JavaValue JavaObject::call(const std::string& method) const { return call(method, {}); }
inline JavaValue JavaObject::call_static(const std::string& method) const {
  return call_static(method, {});
}

// A class looked up by name; throws JavaException when there is none.
class JavaClass {
 public:
  explicit JavaClass(const std::string& name);  // in the bridge for scripts (below)
  JavaClass(JavaBridge& bridge, const std::string& name);

  const std::string& name() const;
  JavaObject create(const JavaArgs& args = {}) const;  // `new`
  JavaValue call_static(const std::string& method, const JavaArgs& args = {}) const;
  JavaValue get_static(const std::string& field) const;
  void set_static(const std::string& field, JavaValue v) const;

 private:
  friend class JavaObject;
  explicit JavaClass(const JavaObject& of);  // the class of a live object
  std::shared_ptr<JavaClassDef> def_;
  std::weak_ptr<JavaBridgeCore> core_;
};

// Creating an object: `JavaObject gallery =
// engine::java_new("com.qelt.galleryupdate.GalleryUpdate");`
JavaObject java_new(const std::string& class_name, const JavaArgs& args = {});

// The classes themselves; owned by Services. Defining classes is for the
// platform and tests.
class JavaBridge {
 public:
  using StaticFn = std::function<JavaValue(const JavaArgs&)>;
  using MethodFn = std::function<JavaValue(JavaObject& self, const JavaArgs&)>;
  // Builds the instance's state (a std::shared_ptr<T>, read back with
  // JavaObject::state<T>()) from the constructor arguments.
  using CtorFn = std::function<std::any(const JavaArgs&)>;

  class ClassBuilder {
   public:
    ClassBuilder& static_field(const std::string& name, JavaValue v);
    ClassBuilder& static_method(const std::string& name, StaticFn fn);
    ClassBuilder& method(const std::string& name, MethodFn fn);
    ClassBuilder& constructor(CtorFn fn);  // without one, `new` is refused

   private:
    friend class JavaBridge;
    explicit ClassBuilder(JavaClassDef& d) : def_(d) {}
    JavaClassDef& def_;
  };

  JavaBridge();
  ~JavaBridge();
  JavaBridge(const JavaBridge&) = delete;
  JavaBridge& operator=(const JavaBridge&) = delete;

  ClassBuilder define(const std::string& class_name);
  // An object of a defined class without running its constructor, with the
  // given state (for objects the platform hands out, like the activity).
  JavaObject make_object(const std::string& class_name, std::any state = {});

  // The bridge that JavaClass(name) reaches, as a script calls it: the
  // running services' (Services sets and clears it); nullptr when none runs.
  static JavaBridge* for_scripts();
  static void set_for_scripts(JavaBridge* bridge);

 private:
  friend class JavaClass;
  friend class JavaObject;
  std::shared_ptr<JavaBridgeCore> core_;
};

// For emulated methods: throws JavaException unless `args` match `types`, each
// "String", "Object" or "Object?" (an object or null). A null String is a
// NullPointerException, anything else wrong an IllegalArgumentException.
void java_expect_args(const std::string& cls, const std::string& method, const JavaArgs& args,
                      std::initializer_list<const char*> types);

// What the native sound pool was asked to do ("initSound").
struct SoundPoolState {
  int init_calls = 0;
  int voices = 0;                  // size of the pool once started
  std::vector<std::string> clips;  // asset paths of the preloaded click sounds
  bool started() const { return init_calls > 0; }
};

// --- internals shared by the inline template above ------------------------------
struct JavaInstance {
  std::shared_ptr<JavaClassDef> cls;
  std::weak_ptr<JavaBridgeCore> core;
  std::any state;
};

template <class T>
T* JavaObject::state() const {
  if (!inst_) return nullptr;
  auto* p = std::any_cast<std::shared_ptr<T>>(&inst_->state);
  return p ? p->get() : nullptr;
}

}  // namespace engine
