// The driver's commands that call scripts and read the game's state: calls,
// fields, texts, preferences, the scene, the log and screenshots
// (docs/driver.md). Each query prints exactly one line (`log`: several, then
// `end`).
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/headless/driver.hpp"
#include "platform/headless/driver_words.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/services.hpp"
#include "platform/storage/data_file.hpp"

namespace engine {

namespace {

using Words = Driver::Words;
using namespace driver_words;

// Handed to parse_args together with the engine as a bare pointer, so ctx must be an Engine or the
// cast is undefined. The path is looked up with find_path, so an object that does not exist comes
// back as null rather than as an error here.
SceneObject* resolve_path(void* ctx, std::string_view path) {
  return static_cast<Engine*>(ctx)->find_path(path_arg(std::string(path)));
}

// Splits at the first dot: "Hud.panel.x" gives class "Hud" and member "panel.x". The class is
// never null on return, so callers use it unchecked, but the member name is not looked up here and
// each caller must test that itself.
std::pair<const ClassInfo*, std::string> split_member(const std::string& s) {
  const size_t dot = s.find('.');
  if (dot == std::string::npos) throw DriverError("expected Class.member, got '" + s + "'");
  const ClassInfo* cls = Registry::instance().find(s.substr(0, dot));
  if (!cls) throw DriverError("unknown class '" + s.substr(0, dot) + "'");
  return {cls, s.substr(dot + 1)};
}

// The type word comes first, so an int 1 and a text 1 print differently. Text is the last case:
// std::get throws if the value holds none of the three types.
std::string format_pref(const PrefValue& v) {
  if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return "float " + format_float(*f);
  return "text " + format_string(std::get<std::string>(v));
}

// Two forms share this command, told apart by a leading slash. "call /Root/Hero Hero.Jump 3" takes
// the member from word 1 and the arguments from word 2 on; "call Game.Reset" takes them from words
// 0 and 1.
void call(Driver& d, const Words& w) {
  if (w.empty()) throw DriverError("usage: call [PATH] Class.method [ARG…]");
  const bool has_path = path_arg(w[0]).starts_with("/");
  if (has_path && w.size() < 2) throw DriverError("usage: call PATH Class.method [ARG…]");
  auto [cls, name] = split_member(w[has_path ? 1 : 0]);
  const MethodInfo* m = cls->method(name);
  if (!m) throw DriverError(cls->name + " has no operation '" + name + "'");
  // Stays null for a static method called without a path, and for one called on an object that
  // lacks the class. An instance method without an object is refused before anything runs.
  void* self = nullptr;
  if (has_path) {
    SceneObject& o = d.object_at(w[0]);
    self = cls->find ? cls->find(o) : nullptr;
    if (!self && !m->is_static) throw DriverError(path_arg(w[0]) + " has no " + cls->name);
  } else if (!m->is_static) {
    throw DriverError(cls->name + "." + name + " needs an object: call PATH " + cls->name + "." +
                      name);
  }
  std::vector<std::string> words(w.begin() + (has_path ? 2 : 1), w.end());
  std::vector<Value> args;
  std::string err;
  if (!m->parse_args(words, args, resolve_path, &d.engine(), err))
    throw DriverError(cls->name + "." + name + ": " + err);
  std::string result = "ok";
  // guarded is given a component only when self really is one. A SceneObject is not a Component,
  // so casting its pointer here would be wrong.
  Component* comp =
      cls->name == "SceneObject" || !has_path ? nullptr : static_cast<Component*>(self);
  bool failed = false;
  d.engine().guarded(comp, name, [&] {
    try {
      result = m->call(self, args);
    } catch (...) {
      // Noted before rethrowing: guarded still receives the exception, and the reply below can
      // tell a failed call from one that returned.
      failed = true;
      throw;
    }
  });
  d.reply(failed ? "exception" : result);
}

// An absent object is an answer, "missing", not an error, so a script can poll for an object that
// has yet to appear.
void active(Driver& d, const Words& w) {
  need(w, 1, "active PATH");
  SceneObject* o = d.engine().find_path(path_arg(w[0]));
  d.reply(!o ? "missing" : o->active_in_hierarchy() ? "true" : "false");
}

void get(Driver& d, const Words& w) {
  need(w, 2, "get PATH Class.field");
  auto [cls, name] = split_member(w[1]);
  // The field is checked before the object, so a misspelt field is an error even while the object
  // is missing.
  const FieldInfo* f = cls->field(name);
  if (!f) throw DriverError(cls->name + " has no field '" + name + "'");
  SceneObject* o = d.engine().find_path(path_arg(w[0]));
  if (!o) return d.reply("missing");
  // print takes an untyped pointer, so self must come from the same ClassInfo as the field. A
  // class without a find function cannot be located on an object and ends in the error below.
  void* self = cls->find ? cls->find(*o) : nullptr;
  if (!self) throw DriverError(path_arg(w[0]) + " has no " + cls->name);
  d.reply(f->print(self));
}

void text(Driver& d, const Words& w) {
  need(w, 1, "text PATH");
  SceneObject* o = d.engine().find_path(path_arg(w[0]));
  // A missing object is a normal reply; an object that exists without a UiText is an error.
  if (!o) return d.reply("missing");
  auto* t = o->get<UiText>();
  if (!t) throw DriverError(path_arg(w[0]) + " has no Text");
  d.reply(format_string(t->text));
}

// Needs no object: the value is printed straight from the class's own table entry.
void static_field(Driver& d, const Words& w) {
  need(w, 1, "static Class.field");
  auto [cls, name] = split_member(w[0]);
  const StaticInfo* s = cls->static_field(name);
  if (!s) throw DriverError(cls->name + " has no class-wide field '" + name + "'");
  d.reply(s->print());
}

void pref(Driver& d, const Words& w) {
  need(w, 1, "pref KEY");
  // Unquoted here and in set_pref alike, so the same spelling of a key reaches the same entry in
  // both.
  const std::string key = detail::unquote_text(w[0]);
  auto v = d.engine().services().prefs().lookup(key);
  if (!v) return d.reply("absent");
  d.reply(format_pref(*v));
}

void set_pref(Driver& d, const Words& w) {
  // Only a minimum, because a text value may span several words; the int and float branches then
  // insist on exactly three.
  if (w.size() < 3) throw DriverError("usage: set-pref int|float|text KEY VALUE");
  const std::string key = detail::unquote_text(w[1]);
  auto& p = d.engine().services().prefs();
  if (w[0] == "int") {
    need(w, 3, "set-pref int KEY N");
    p.set_int(key, to_int(w[2], "VALUE"));
  } else if (w[0] == "float") {
    need(w, 3, "set-pref float KEY X");
    p.set_float(key, to_float(w[2], "VALUE"));
  } else if (w[0] == "text") {
    std::string rest;
    // Puts the value's words back together with single spaces before unquoting: words 2 and 3,
    // "Big" and "Bear", become "Big Bear".
    for (size_t i = 2; i < w.size(); ++i) rest += (i > 2 ? " " : "") + w[i];
    p.set_string(key, detail::unquote_text(rest));
  } else {
    throw DriverError("type must be int, float or text");
  }
}

void scene(Driver& d, const Words& w) {
  need(w, 0, "scene");
  d.reply(d.engine().scene_name());
}

void log_lines(Driver& d, const Words& w) {
  need(w, 0, "log");
  // The prefix keeps a logged line that reads "end" distinct from the terminator. With nothing
  // new, "end" is the whole output.
  for (auto& l : log().take_new()) d.reply("log: " + l);
  d.reply("end");
}

void screenshot(Driver& d, const Words& w) {
  need(w, 1, "screenshot FILE");
  // Checked first, so a build that cannot capture leaves the files beside the target alone.
  if (!d.engine().can_capture_screen())
    throw DriverError("this build has no renderer for screenshots");
  const std::filesystem::path file = detail::unquote_text(w[0]);
  // An earlier run killed while writing this file left its temporary copy.
  if (const int n = storage::remove_leftover_temporaries(file); n > 0)
    log().write("screenshot: removed " + std::to_string(n) + " unfinished cop" +
                (n == 1 ? "y" : "ies") + " of " + file.string() + " left by an interrupted write");
  // A capture that fails is a reply, while a missing renderer is an error.
  const bool ok = d.engine().capture_screen(file);
  d.reply(ok ? "ok" : "failed");
}

constexpr Driver::Command kCommands[] = {
    {"call", call},
    {"active", active},
    {"get", get},
    {"text", text},
    {"static", static_field},
    {"pref", pref},
    {"set-pref", set_pref},
    {"scene", scene},
    {"log", log_lines},
    {"screenshot", screenshot},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Driver::Command> query_commands() { return kCommands; }

}  // namespace engine
