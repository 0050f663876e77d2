/*
 * Runs a table of emulated Java classes whose methods are C++ callables looked up by name. A class
 * is first filled in through define() and its builder; a JavaClass or make_object() then finds it
 * by name, and calls on the resulting objects go through the definition they carry. Classes and
 * objects share that definition but hold the bridge's core only weakly, so they may outlive the
 * bridge, and a later call throws instead of reaching a dead table. Failed lookups and conversions
 * leave as JavaException with a Java-style exception name in front.
 */
#include "platform/services/java.hpp"

#include "platform/core/world.hpp"
#include "platform/services/services.hpp"

namespace engine {

// Shared by the table, the JavaClass handles and the instances, so a static set through one is
// seen through the others. An empty ctor makes create() refuse the class.
struct JavaClassDef {
  std::string name;
  std::map<std::string, JavaValue, std::less<>> statics;
  std::map<std::string, JavaBridge::StaticFn, std::less<>> static_methods;
  std::map<std::string, JavaBridge::MethodFn, std::less<>> methods;
  JavaBridge::CtorFn ctor;
};

// The bridge holds the one lasting strong pointer to this; handles and instances keep weak ones,
// so an expired pointer means that the bridge is gone.
struct JavaBridgeCore {
  std::map<std::string, std::shared_ptr<JavaClassDef>, std::less<>> classes;
};

namespace {

[[noreturn]] void fail(const std::string& what) { throw JavaException(what); }

// The strong pointer returned keeps the core alive while the caller holds it, so the table stays
// in place for the length of a call even if the bridge is destroyed during it.
std::shared_ptr<JavaBridgeCore> live(const std::weak_ptr<JavaBridgeCore>& w) {
  auto c = w.lock();
  if (!c) fail("java.lang.IllegalStateException: the Java bridge is gone");
  return c;
}

// Gives the call as text for error messages: class A, method f and the arguments 5 and "x" become
// A.f(5, "x").
std::string signature(const std::string& cls, const std::string& method, const JavaArgs& args) {
  std::string s = cls + "." + method + "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i].describe();
  return s + ")";
}

}  // namespace

// --- JavaValue ----------------------------------------------------------------------

namespace {
const char* type_name(
    const std::variant<std::monostate, bool, std::int64_t, double, std::string, JavaObject>& v) {
  // The order must match the alternatives of the variant, since index() picks the name: an int64
  // has index 2 and reads "long".
  constexpr const char* names[] = {"null", "boolean", "long", "double", "String", "Object"};
  return names[v.index()];
}
}  // namespace

// Nothing is converted: a double or a boolean throws as well, even 5.0.
std::int64_t JavaValue::as_long() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  fail(std::string("java.lang.ClassCastException: ") + type_name(v_) + " is not a long");
}

const std::string& JavaValue::as_string() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  fail(std::string("java.lang.ClassCastException: ") + type_name(v_) + " is not a String");
}

JavaObject JavaValue::as_object() const {
  // JavaValue's constructor stores a null object as monostate, so a null reference arrives here in
  // that form and must be let through before the type check.
  if (is_null()) return {};
  if (auto* o = std::get_if<JavaObject>(&v_)) return *o;
  fail(std::string("java.lang.ClassCastException: ") + type_name(v_) + " is not an Object");
}

std::string JavaValue::describe() const {
  switch (v_.index()) {
    case 0:
      return "null";
    case 1:
      return std::get<bool>(v_) ? "true" : "false";
    case 2:
      return std::to_string(std::get<std::int64_t>(v_));
    case 3:
      return std::to_string(std::get<double>(v_));
    case 4:
      return "\"" + std::get<std::string>(v_) + "\"";
    default:
      // The constructor lets no null object into the variant, so class_name() has an instance to
      // read.
      return "<" + std::get<JavaObject>(v_).class_name() + ">";
  }
}

// --- JavaObject ---------------------------------------------------------------------

const std::string& JavaObject::class_name() const {
  if (!inst_) fail("java.lang.NullPointerException: class of a null object");
  return inst_->cls->name;
}

JavaValue JavaObject::call(const std::string& method, const JavaArgs& args) const {
  if (!inst_) fail("java.lang.NullPointerException: " + method + "() called on a null object");
  auto core = live(inst_->core);
  auto it = inst_->cls->methods.find(method);
  if (it == inst_->cls->methods.end())
    fail("java.lang.NoSuchMethodError: no method " + signature(inst_->cls->name, method, args));
  // A copy, so that the instance and its class live on if the method drops the reference it was
  // called through.
  JavaObject self = *this;
  return it->second(self, args);
}

JavaValue JavaObject::call_static(const std::string& method, const JavaArgs& args) const {
  if (!inst_) fail("java.lang.NullPointerException: static call on a null object");
  JavaClass cls(*this);
  return cls.call_static(method, args);
}

JavaValue JavaObject::get_static(const std::string& field) const {
  if (!inst_) fail("java.lang.NullPointerException: static field of a null object");
  JavaClass cls(*this);
  return cls.get_static(field);
}

// --- JavaClass ----------------------------------------------------------------------

namespace {
JavaBridge& current_bridge() {
  JavaBridge* bridge = JavaBridge::for_scripts();
  if (!bridge) fail("java.lang.IllegalStateException: no engine is running");
  return *bridge;
}
}  // namespace

JavaClass::JavaClass(const std::string& name) : JavaClass(current_bridge(), name) {}

// Keeps the definition itself, not the name: a later define() of the same class adds to this same
// object, so new methods are seen through handles made earlier.
JavaClass::JavaClass(JavaBridge& bridge, const std::string& name) : core_(bridge.core_) {
  auto it = bridge.core_->classes.find(name);
  if (it == bridge.core_->classes.end()) fail("java.lang.ClassNotFoundException: " + name);
  def_ = it->second;
}

// Reads the instance unchecked: callers must have ruled out a null object first, as call_static()
// and get_static() do.
JavaClass::JavaClass(const JavaObject& of) : def_(of.inst_->cls), core_(of.inst_->core) {}

const std::string& JavaClass::name() const { return def_->name; }

JavaObject JavaClass::create(const JavaArgs& args) const {
  auto core = live(core_);
  if (!def_->ctor)
    fail("java.lang.InstantiationException: " + signature(def_->name, "<init>", args));
  auto inst = std::make_shared<JavaInstance>();
  inst->cls = def_;
  inst->core = core_;
  // If the constructor function throws, the unfinished instance is freed and the caller gets no
  // object.
  inst->state = def_->ctor(args);
  return JavaObject(std::move(inst));
}

JavaValue JavaClass::call_static(const std::string& method, const JavaArgs& args) const {
  auto core = live(core_);
  auto it = def_->static_methods.find(method);
  if (it == def_->static_methods.end())
    fail("java.lang.NoSuchMethodError: no static method " + signature(def_->name, method, args));
  return it->second(args);
}

JavaValue JavaClass::get_static(const std::string& field) const {
  auto core = live(core_);
  auto it = def_->statics.find(field);
  if (it == def_->statics.end())
    fail("java.lang.NoSuchFieldError: no static field " + def_->name + "." + field);
  return it->second;
}

// Sets declared fields only; an unknown name throws rather than creating a field, which leaves
// static_field() as the way to declare one.
void JavaClass::set_static(const std::string& field, JavaValue v) const {
  auto core = live(core_);
  auto it = def_->statics.find(field);
  if (it == def_->statics.end())
    fail("java.lang.NoSuchFieldError: no static field " + def_->name + "." + field);
  it->second = std::move(v);
}

JavaObject java_new(const std::string& class_name, const JavaArgs& args) {
  return JavaClass(class_name).create(args);
}

// --- JavaBridge ---------------------------------------------------------------------

JavaBridge::JavaBridge() : core_(std::make_shared<JavaBridgeCore>()) {}

namespace {
// Not owned, so it has to be cleared or replaced before the bridge it points to is destroyed.
JavaBridge* g_scripts_bridge = nullptr;
}  // namespace
JavaBridge* JavaBridge::for_scripts() { return g_scripts_bridge; }
void JavaBridge::set_for_scripts(JavaBridge* bridge) { g_scripts_bridge = bridge; }

JavaBridge::~JavaBridge() {
  // Static fields may hold objects of the bridge's classes: break the cycle.
  for (auto& [name, def] : core_->classes) def->statics.clear();
}

// A second define() of a name reopens the class: new members are added and those of the same name
// replaced. The builder holds a plain reference to the definition, so use it while the bridge
// lives.
JavaBridge::ClassBuilder JavaBridge::define(const std::string& class_name) {
  auto& slot = core_->classes[class_name];
  if (!slot) {
    slot = std::make_shared<JavaClassDef>();
    slot->name = class_name;
  }
  return ClassBuilder(*slot);
}

JavaObject JavaBridge::make_object(const std::string& class_name, std::any state) {
  auto it = core_->classes.find(class_name);
  if (it == core_->classes.end()) fail("java.lang.ClassNotFoundException: " + class_name);
  auto inst = std::make_shared<JavaInstance>();
  inst->cls = it->second;
  inst->core = core_;
  // JavaObject::state<T>() finds this only if the any holds a std::shared_ptr<T>; other contents
  // read as nullptr.
  inst->state = std::move(state);
  return JavaObject(std::move(inst));
}

JavaBridge::ClassBuilder& JavaBridge::ClassBuilder::static_field(const std::string& name,
                                                                 JavaValue v) {
  def_.statics[name] = std::move(v);
  return *this;
}

JavaBridge::ClassBuilder& JavaBridge::ClassBuilder::static_method(const std::string& name,
                                                                  StaticFn fn) {
  def_.static_methods[name] = std::move(fn);
  return *this;
}

JavaBridge::ClassBuilder& JavaBridge::ClassBuilder::method(const std::string& name, MethodFn fn) {
  def_.methods[name] = std::move(fn);
  return *this;
}

JavaBridge::ClassBuilder& JavaBridge::ClassBuilder::constructor(CtorFn fn) {
  def_.ctor = std::move(fn);
  return *this;
}

// --- argument checks for the emulated classes -----------------------------------------

void java_expect_args(const std::string& cls, const std::string& method, const JavaArgs& args,
                      std::initializer_list<const char*> types) {
  std::string want;
  // A wrong count already fails the check, but the loop still goes through the types so that the
  // message can list them all. One argument against String and Object leaves ok false and want
  // "String, Object".
  bool ok = args.size() == types.size();
  size_t i = 0;
  for (const char* t : types) {
    const std::string_view type = t;
    want += (want.empty() ? "" : ", ") + std::string(type);
    if (i >= args.size()) continue;
    const JavaValue& a = args[i++];
    if (type == "String") {
      // Thrown at once, ahead of a wrong count or an earlier mismatch, because a null String has
      // its own exception type.
      if (a.is_null()) fail("java.lang.NullPointerException: " + signature(cls, method, args));
      ok = ok && a.is_string();
    } else if (type == "Object") {
      ok = ok && a.is_object();
    } else {
      // "Object?" lands here, the one case where null is accepted.
      ok = ok && (a.is_object() || a.is_null());
    }
  }
  if (!ok)
    fail("java.lang.IllegalArgumentException: " + signature(cls, method, args) + " expects (" +
         want + ")");
}

}  // namespace engine
