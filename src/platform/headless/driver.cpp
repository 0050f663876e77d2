#include "platform/headless/driver.hpp"

#include <cmath>
#include <iostream>
#include <sstream>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/services.hpp"

namespace engine {

namespace {

std::vector<DriverExtension>& extensions() {
  static std::vector<DriverExtension> list;
  return list;
}

int to_int(const std::string& s, const char* what) {
  int v;
  if (!detail::parse_int_text(s, v))
    throw DriverError(std::string(what) + " must be an integer, got '" + s + "'");
  return v;
}

float to_float(const std::string& s, const char* what) {
  float v;
  if (!detail::parse_float_text(s, v) || !std::isfinite(v))
    throw DriverError(std::string(what) + " must be a number, got '" + s + "'");
  return v;
}

void need(const Driver::Words& w, size_t n, const char* usage) {
  if (w.size() != n) throw DriverError(std::string("usage: ") + usage);
}

TouchPhase to_phase(const std::string& s) {
  static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
  for (int i = 0; i < 5; ++i)
    if (s == names[i]) return static_cast<TouchPhase>(i);
  throw DriverError("touch phase must be began, moved, stationary, ended or cancelled, got '" + s +
                    "'");
}

// A PATH word: "/Root/Child", quoted when a name has blanks ("/Main Camera").
std::string path_arg(const std::string& word) { return detail::unquote_text(word); }

SceneObject* resolve_path(void* ctx, std::string_view path) {
  return static_cast<Engine*>(ctx)->find_path(path_arg(std::string(path)));
}

// The point a player would touch to hit an object: the centre of its
// collider box, or of its UI rectangle.
Vec2 screen_point_of(Engine& e, SceneObject& o) {
  if (auto* c = o.get<BoxCollider>()) {
    const Rect b = c->bounds();
    if (Camera* cam = e.main_camera())
      return cam->world_to_screen(Vec3{b.x + b.w / 2, b.y + b.h / 2, 0}).xy();
    throw DriverError("no camera to aim at " + o.path());
  }
  for (SceneObject* p = &o; p; p = p->parent())
    if (auto* cv = p->get<Canvas>()) {
      const Rect r = cv->screen_rect_of(o);
      return {r.x + r.w / 2, r.y + r.h / 2};
    }
  throw DriverError(o.path() + " has neither a collider nor a UI rectangle");
}

std::pair<const ClassInfo*, std::string> split_member(const std::string& s) {
  const size_t dot = s.find('.');
  if (dot == std::string::npos) throw DriverError("expected Class.member, got '" + s + "'");
  const ClassInfo* cls = Registry::instance().find(s.substr(0, dot));
  if (!cls) throw DriverError("unknown class '" + s.substr(0, dot) + "'");
  return {cls, s.substr(dot + 1)};
}

std::string format_pref(const PrefValue& v) {
  if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return "float " + format_float(*f);
  return "text " + format_string(std::get<std::string>(v));
}

}  // namespace

void add_driver_extension(DriverExtension ext) { extensions().push_back(ext); }
void apply_driver_extensions(Driver& d) {
  for (auto ext : extensions()) ext(d);
}

Driver::Driver(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {
  install_core_commands();
  apply_driver_extensions(*this);
}

void Driver::reply(const std::string& line) {
  out_ << line << '\n';
  out_.flush();
}

SceneObject& Driver::object_at(const std::string& word) {
  const std::string path = path_arg(word);
  SceneObject* o = engine_.find_path(path);
  if (!o) throw DriverError("no object at " + path);
  return *o;
}

Driver::Words Driver::split(const std::string& line) {
  Words w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      word += line[i++];
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) word += line[i++];
        word += line[i++];
      }
      if (i >= line.size()) throw DriverError("unterminated quoted text");
      word += line[i++];
    } else if (line[i] == '(') {
      // A vector "(x, y)" stays one word.
      while (i < line.size() && line[i] != ')') word += line[i++];
      if (i < line.size()) word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    w.push_back(std::move(word));
  }
  return w;
}

bool Driver::execute(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos || line[first] == '#') return true;
  Words w = split(line);
  const std::string cmd = w.front();
  w.erase(w.begin());
  if (cmd == "quit") {
    need(w, 0, "quit");
    return false;
  }
  auto it = commands_.find(cmd);
  if (it == commands_.end()) throw DriverError("unknown command '" + cmd + "'");
  it->second(*this, w);
  return true;
}

int Driver::run(std::istream& in) {
  std::string line;
  line_no_ = 0;
  while (std::getline(in, line)) {
    ++line_no_;
    try {
      if (!execute(line)) return 0;
    } catch (const DriverError& e) {
      reply("error: line " + std::to_string(line_no_) + ": " + e.what());
      return 2;
    } catch (const std::exception& e) {
      // Not a script's failure (those are logged and the frame goes on) but
      // the engine's own, e.g. a scene that fails to load: the run ends.
      reply("error: line " + std::to_string(line_no_) + ": " + e.what());
      return 2;
    }
  }
  return 0;
}

// One command runs at most this many frames (about 4.6 hours at 60 fps), so
// that a typo cannot hang the driver.
constexpr int kMaxFramesPerCommand = 1'000'000;

void Driver::install_core_commands() {
  add_command("frames", [](Driver& d, const Words& w) {
    need(w, 1, "frames N");
    const int n = to_int(w[0], "N");
    if (n < 0) throw DriverError("N must not be negative");
    if (n > kMaxFramesPerCommand)
      throw DriverError("N must be at most " + std::to_string(kMaxFramesPerCommand));
    d.engine().run_frames(n);
  });
  add_command("advance", [](Driver& d, const Words& w) {
    need(w, 1, "advance SECONDS");
    const float s = to_float(w[0], "SECONDS");
    if (s < 0) throw DriverError("SECONDS must not be negative");
    const double limit =
        static_cast<double>(kMaxFramesPerCommand) * d.engine().config().fixed_frame_seconds;
    if (s > limit)
      throw DriverError("SECONDS must be at most " + std::to_string(static_cast<long>(limit)) +
                        " (" + std::to_string(kMaxFramesPerCommand) + " frames)");
    const double until = d.engine().time().unscaledTime + s - 1e-9;
    while (d.engine().time().unscaledTime < until) d.engine().step();
  });
  add_command("touch", [](Driver& d, const Words& w) {
    need(w, 4, "touch FINGER PHASE X Y");
    const int f = to_int(w[0], "FINGER");
    if (f < 0 || f >= Input::kMaxTouches) throw DriverError("FINGER must be 0..9");
    d.engine().input().set_finger(f, to_phase(w[1]), {to_float(w[2], "X"), to_float(w[3], "Y")});
  });
  auto tap_at = [](Engine& e, Vec2 p) {
    e.input().set_finger(0, TouchPhase::Began, p);
    e.step();
    e.input().set_finger(0, TouchPhase::Ended, p);
    e.step();
  };
  add_command("tap", [tap_at](Driver& d, const Words& w) {
    need(w, 2, "tap X Y");
    tap_at(d.engine(), {to_float(w[0], "X"), to_float(w[1], "Y")});
  });
  add_command("tap-object", [tap_at](Driver& d, const Words& w) {
    need(w, 1, "tap-object PATH");
    tap_at(d.engine(), screen_point_of(d.engine(), d.object_at(w[0])));
  });
  add_command("drag", [](Driver& d, const Words& w) {
    need(w, 4, "drag PATH X Y N");
    Engine& e = d.engine();
    const Vec2 from = screen_point_of(e, d.object_at(w[0]));
    const Vec2 to{to_float(w[1], "X"), to_float(w[2], "Y")};
    const int n = to_int(w[3], "N");
    if (n < 1) throw DriverError("N must be at least 1");
    e.input().set_finger(0, TouchPhase::Began, from);
    e.step();
    for (int i = 1; i <= n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      e.input().set_finger(0, TouchPhase::Moved, from + (to - from) * t);
      e.step();
    }
    e.input().set_finger(0, TouchPhase::Ended, to);
    e.step();
  });
  add_command("click", [](Driver& d, const Words& w) {
    need(w, 1, "click PATH");
    SceneObject& o = d.object_at(w[0]);
    auto* b = o.get<UiButton>();
    if (!b) throw DriverError(path_arg(w[0]) + " has no Button");
    b->click();
  });
  add_command("key", [](Driver& d, const Words& w) {
    need(w, 1, "key back|down");
    if (w[0] == "back")
      d.engine().input().press_key(Key::Back);
    else if (w[0] == "down")
      d.engine().input().press_key(Key::Down);
    else
      throw DriverError("key must be back or down");
  });
  add_command("call", [](Driver& d, const Words& w) {
    if (w.empty()) throw DriverError("usage: call [PATH] Class.method [ARG…]");
    const bool has_path = path_arg(w[0]).starts_with("/");
    if (has_path && w.size() < 2) throw DriverError("usage: call PATH Class.method [ARG…]");
    auto [cls, name] = split_member(w[has_path ? 1 : 0]);
    const MethodInfo* m = cls->method(name);
    if (!m) throw DriverError(cls->name + " has no operation '" + name + "'");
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
    Component* comp =
        cls->name == "SceneObject" || !has_path ? nullptr : static_cast<Component*>(self);
    bool failed = false;
    d.engine().guarded(comp, name, [&] {
      try {
        result = m->call(self, args);
      } catch (...) {
        failed = true;
        throw;
      }
    });
    d.reply(failed ? "exception" : result);
  });
  add_command("active", [](Driver& d, const Words& w) {
    need(w, 1, "active PATH");
    SceneObject* o = d.engine().find_path(path_arg(w[0]));
    d.reply(!o ? "missing" : o->active_in_hierarchy() ? "true" : "false");
  });
  add_command("get", [](Driver& d, const Words& w) {
    need(w, 2, "get PATH Class.field");
    auto [cls, name] = split_member(w[1]);
    const FieldInfo* f = cls->field(name);
    if (!f) throw DriverError(cls->name + " has no field '" + name + "'");
    SceneObject* o = d.engine().find_path(path_arg(w[0]));
    if (!o) return d.reply("missing");
    void* self = cls->find ? cls->find(*o) : nullptr;
    if (!self) throw DriverError(path_arg(w[0]) + " has no " + cls->name);
    d.reply(f->print(self));
  });
  add_command("text", [](Driver& d, const Words& w) {
    need(w, 1, "text PATH");
    SceneObject* o = d.engine().find_path(path_arg(w[0]));
    if (!o) return d.reply("missing");
    auto* t = o->get<UiText>();
    if (!t) throw DriverError(path_arg(w[0]) + " has no Text");
    d.reply(format_string(t->text));
  });
  add_command("static", [](Driver& d, const Words& w) {
    need(w, 1, "static Class.field");
    auto [cls, name] = split_member(w[0]);
    const StaticInfo* s = cls->static_field(name);
    if (!s) throw DriverError(cls->name + " has no class-wide field '" + name + "'");
    d.reply(s->print());
  });
  add_command("pref", [](Driver& d, const Words& w) {
    need(w, 1, "pref KEY");
    const std::string key = detail::unquote_text(w[0]);
    auto v = d.engine().services().prefs().lookup(key);
    if (!v) return d.reply("absent");
    d.reply(format_pref(*v));
  });
  add_command("set-pref", [](Driver& d, const Words& w) {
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
      for (size_t i = 2; i < w.size(); ++i) rest += (i > 2 ? " " : "") + w[i];
      p.set_string(key, detail::unquote_text(rest));
    } else {
      throw DriverError("type must be int, float or text");
    }
  });
  add_command("scene", [](Driver& d, const Words& w) {
    need(w, 0, "scene");
    d.reply(d.engine().scene_name());
  });
  add_command("log", [](Driver& d, const Words& w) {
    need(w, 0, "log");
    for (auto& l : log().take_new()) d.reply("log: " + l);
    d.reply("end");
  });
  add_command("screenshot", [](Driver& d, const Words& w) {
    need(w, 1, "screenshot FILE");
    if (!d.engine().capture_screen) throw DriverError("this build has no renderer for screenshots");
    const bool ok = d.engine().capture_screen(detail::unquote_text(w[0]));
    d.reply(ok ? "ok" : "failed");
  });
}

}  // namespace engine
