#include "platform/scene/scene_file.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/components.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/scene/assets.hpp"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

int BuildList::index_of(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& msg) {
  throw SceneError(file + ": " + (where.empty() ? "" : where + ": ") + msg);
}

json read_json(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return json::parse(ss.str());
  } catch (const json::parse_error& e) {
    throw SceneError(file.string() + ": syntax error: " + e.what());
  }
}

// Looks objects up by path in a parsed file: used while validating.
class ProtoContext : public LoadContext {
 public:
  ProtoContext(const std::vector<ProtoObject>& roots, Assets& assets) : roots_(roots), assets_(assets) {}
  bool validating() const override { return true; }
  Assets& assets() override { return assets_; }
  SceneObject* object(std::string_view path, const ClassInfo* comp, std::string& err) override {
    const ProtoObject* o = find(path);
    if (!o) {
      err = "no object at path \"" + std::string(path) + "\"";
      return nullptr;
    }
    if (comp) {
      bool has = false;
      for (auto& c : o->components) has = has || c.cls == comp || (c.cls && comp->type == c.cls->type);
      if (!has && comp->name != "SceneObject") err = "object \"" + std::string(path) + "\" has no " + comp->name;
    }
    return nullptr;
  }

 private:
  const ProtoObject* find(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    const std::vector<ProtoObject>* level = &roots_;
    const ProtoObject* found = nullptr;
    while (true) {
      const size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      found = nullptr;
      for (auto& o : *level)
        if (o.name == part) {
          found = &o;
          break;
        }
      if (!found) return nullptr;
      if (slash == std::string_view::npos) return found;
      level = &found->children;
      path.remove_prefix(slash + 1);
    }
  }
  const std::vector<ProtoObject>& roots_;
  Assets& assets_;
};

// Looks objects up among freshly built objects: used while building.
class BuildContext : public LoadContext {
 public:
  BuildContext(const std::vector<SceneObject*>& roots, Assets& assets) : roots_(roots), assets_(assets) {}
  bool validating() const override { return false; }
  Assets& assets() override { return assets_; }
  SceneObject* object(std::string_view path, const ClassInfo*, std::string& err) override {
    if (path.empty() || path[0] != '/') return err = "bad path", nullptr;
    path.remove_prefix(1);
    const std::vector<SceneObject*>* level = &roots_;
    SceneObject* found = nullptr;
    while (true) {
      const size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      found = nullptr;
      for (auto* o : *level)
        if (o->name == part) {
          found = o;
          break;
        }
      if (!found) return err = "no object at path", nullptr;
      if (slash == std::string_view::npos) return found;
      level = &found->children();
      path.remove_prefix(slash + 1);
    }
  }

 private:
  const std::vector<SceneObject*>& roots_;
  Assets& assets_;
};

bool read_vec(const json& j, Vec3& out, bool two_only = false) {
  if (!j.is_array() || j.size() < 2 || j.size() > (two_only ? 2u : 3u)) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  return true;
}

void parse_object(const json& j, const std::string& file, const std::string& parent_path, ProtoObject& out,
                  size_t& count) {
  if (!j.is_object()) fail(file, parent_path, "an object must be a JSON object");
  if (!j.contains("name") || !j["name"].is_string()) fail(file, parent_path, "an object needs a \"name\" text");
  out.name = j["name"].get<std::string>();
  if (out.name.empty() || out.name.find('/') != std::string::npos)
    fail(file, parent_path, "object name \"" + out.name + "\" must be non-empty and contain no '/'");
  const std::string path = parent_path + "/" + out.name;
  ++count;
  for (auto& [k, v] : j.items()) {
    Vec3 vec;
    if (k == "name") continue;
    if (k == "active") {
      if (!v.is_boolean()) fail(file, path, "\"active\" must be true or false");
      out.active = v.get<bool>();
    } else if (k == "tag") {
      if (!v.is_string()) fail(file, path, "\"tag\" must be a text");
      out.tag = v.get<std::string>();
    } else if (k == "position") {
      if (!read_vec(v, vec)) fail(file, path, "\"position\" must be [x, y] or [x, y, z]");
      out.transform.local_position = vec;
    } else if (k == "scale") {
      if (v.is_number()) {
        float s = v.get<float>();
        out.transform.local_scale = {s, s, 1};
      } else if (read_vec(v, vec)) {
        out.transform.local_scale = {vec.x, vec.y, v.size() == 3 ? vec.z : 1.0f};
      } else {
        fail(file, path, "\"scale\" must be a number, [x, y] or [x, y, z]");
      }
    } else if (k == "rotation") {
      if (!v.is_number()) fail(file, path, "\"rotation\" must be a number (degrees)");
      out.transform.local_rotation = v.get<float>();
    } else if (k == "size") {
      if (!read_vec(v, vec, true)) fail(file, path, "\"size\" must be [w, h]");
      out.transform.size = vec.xy();
    } else if (k == "anchor") {
      if (!read_vec(v, vec, true)) fail(file, path, "\"anchor\" must be [x, y]");
      out.transform.anchor = vec.xy();
    } else if (k == "components") {
      if (!v.is_array()) fail(file, path, "\"components\" must be a list");
      for (auto& cj : v) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          fail(file, path, "a component needs a \"type\" text");
        const std::string type = cj["type"].get<std::string>();
        const ClassInfo* cls = Registry::instance().find(type);
        if (!cls || !cls->add) fail(file, path, "unknown component type \"" + type + "\"");
        ProtoComponent pc;
        pc.cls = cls;
        pc.fields = json::object();
        for (auto& [fk, fv] : cj.items()) {
          if (fk == "type") continue;
          if (fk == "enabled") {
            if (!fv.is_boolean()) fail(file, path, type + ".enabled must be true or false");
            pc.enabled = fv.get<bool>();
            continue;
          }
          if (!cls->field(fk)) fail(file, path, type + "." + fk + ": unknown field");
          pc.fields[fk] = fv;
        }
        out.components.push_back(std::move(pc));
      }
    } else if (k == "children") {
      if (!v.is_array()) fail(file, path, "\"children\" must be a list");
      out.children.resize(v.size());
      for (size_t i = 0; i < v.size(); ++i) parse_object(v[i], file, path, out.children[i], count);
    } else {
      fail(file, path, "unknown key \"" + k + "\"");
    }
  }
}

void validate_object(const ProtoObject& o, const std::string& file, const std::string& parent_path,
                     ProtoContext& ctx) {
  const std::string path = parent_path + "/" + o.name;
  for (auto& c : o.components) {
    for (auto& [fk, fv] : c.fields.items()) {
      const FieldInfo* f = c.cls->field(fk);
      std::string err;
      if (!f->load(nullptr, fv, ctx, err)) fail(file, path, c.cls->name + "." + fk + ": " + err);
    }
  }
  for (auto& ch : o.children) validate_object(ch, file, path, ctx);
}

std::shared_ptr<Prototype> parse_json_scene(const json& j, const std::string& file, Assets& assets) {
  if (!j.is_object()) fail(file, "", "a scene file is a JSON object");
  auto p = std::make_shared<Prototype>();
  p->file = file;
  for (auto& [k, v] : j.items()) {
    if (k == "name") {
      if (!v.is_string()) fail(file, "", "\"name\" must be a text");
      p->name = v.get<std::string>();
    } else if (k == "objects") {
      if (!v.is_array()) fail(file, "", "\"objects\" must be a list");
      p->roots.resize(v.size());
      for (size_t i = 0; i < v.size(); ++i) parse_object(v[i], file, "", p->roots[i], p->object_count);
    } else if (k != "comment") {
      fail(file, "", "unknown key \"" + k + "\"");
    }
  }
  if (p->name.empty()) p->name = fs::path(file).stem().string();
  ProtoContext ctx(p->roots, assets);
  for (auto& r : p->roots) validate_object(r, file, "", ctx);
  return p;
}

struct Builder {
  Engine& engine;
  const Settings* settings;
  struct Pending {
    Component* comp;
    const ProtoComponent* proto;
    std::string path;
  };
  std::vector<Pending> pending;

  SceneObject* create(const ProtoObject& po, SceneObject* parent, const std::string& parent_path) {
    auto* o = new SceneObject(engine, po.name);
    o->tag = po.tag;
    o->transform = po.transform;
    // Inactive objects keep their flag; the world activation pass reads it.
    if (!po.active) o->set_active(false);
    if (parent) o->set_parent(parent);
    const std::string path = parent_path + "/" + po.name;
    for (auto& pc : po.components) {
      Component* c = pc.cls->add(*o);
      c->set_enabled(pc.enabled);
      pending.push_back({c, &pc, path});
    }
    for (auto& ch : po.children) create(ch, o, path);
    return o;
  }
};

}  // namespace

std::shared_ptr<Prototype> parse_scene(const fs::path& file, Assets& assets) {
  return parse_json_scene(read_json(file), file.string(), assets);
}

std::shared_ptr<Prototype> parse_scene_text(const std::string& text, const std::string& label, Assets& assets) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw SceneError(label + ": syntax error: " + e.what());
  }
  return parse_json_scene(j, label, assets);
}

std::vector<SceneObject*> build_objects(Engine& engine, const Prototype& proto, const Settings* settings) {
  Builder b{engine, settings, {}};
  b.pending.reserve(proto.object_count * 2);
  std::vector<SceneObject*> roots;
  roots.reserve(proto.roots.size());
  for (auto& r : proto.roots) roots.push_back(b.create(r, nullptr, ""));
  BuildContext ctx(roots, engine.assets());
  for (auto& p : b.pending) {
    void* self = p.proto->cls->find(p.comp->object());
    // find() gives the first component of the class; with two of a kind take this one.
    self = p.comp;
    for (auto& [fk, fv] : p.proto->fields.items()) {
      std::string err;
      if (!p.proto->cls->field(fk)->load(self, fv, ctx, err))
        log().write(proto.file + ": " + p.path + ": " + p.proto->cls->name + "." + fk + ": " + err);
    }
    if (auto* col = dynamic_cast<BoxCollider*>(p.comp); col && !p.proto->fields.contains("size")) {
      if (auto* r = col->object().get<SpriteRenderer>(); r && r->sprite) col->size = r->sprite->world_size();
    }
    if (settings) {
      for (auto& ov : settings->overrides) {
        if (ov.cls != p.proto->cls) continue;
        std::string err;
        if (!ov.field->load(self, ov.value, ctx, err)) log().write(settings->file + ": " + ov.key + ": " + err);
      }
    }
  }
  return roots;
}

std::shared_ptr<BuildList> load_build_list(const fs::path& file, Assets& assets) {
  const json j = read_json(file);
  const std::string f = file.string();
  if (!j.is_object()) fail(f, "", "the build list is a JSON object");
  auto list = std::make_shared<BuildList>();
  list->file = f;
  for (auto& [k, v] : j.items()) {
    if (k == "scenes") {
      if (!v.is_array()) fail(f, "", "\"scenes\" must be a list of scene files");
      for (auto& s : v) {
        if (!s.is_string()) fail(f, "", "\"scenes\" must be a list of scene files");
        const fs::path sf = assets.file(s.get<std::string>());
        if (sf.empty()) fail(f, "", "scene file outside the assets folder: " + s.get<std::string>());
        auto proto = parse_scene(sf, assets);
        if (list->index_of(proto->name) >= 0) fail(f, "", "duplicate scene name \"" + proto->name + "\"");
        list->names.push_back(proto->name);
        list->scenes.push_back(proto);
      }
    } else if (k == "sortingLayers") {
      if (!v.is_array()) fail(f, "", "\"sortingLayers\" must be a list of names");
      list->sorting_layers.clear();
      for (auto& s : v) {
        if (!s.is_string()) fail(f, "", "\"sortingLayers\" must be a list of names");
        list->sorting_layers.push_back(s.get<std::string>());
      }
    } else if (k != "comment") {
      fail(f, "", "unknown key \"" + k + "\"");
    }
  }
  return list;
}

Settings parse_settings_text(const std::string& text, const std::string& label, Assets& assets) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw SceneError(label + ": syntax error: " + e.what());
  }
  if (!j.is_object()) fail(label, "", "a settings file is a JSON object of \"Class.field\": value");
  Settings s;
  s.file = label;
  std::vector<ProtoObject> none;
  ProtoContext ctx(none, assets);
  for (auto& [k, v] : j.items()) {
    if (k == "comment") continue;
    const size_t dot = k.find('.');
    if (dot == std::string::npos) fail(label, "", "\"" + k + "\": keys are \"Class.field\"");
    const ClassInfo* cls = Registry::instance().find(k.substr(0, dot));
    if (!cls) fail(label, "", "\"" + k + "\": unknown class");
    const FieldInfo* field = cls->field(k.substr(dot + 1));
    if (!field) fail(label, "", "\"" + k + "\": unknown field");
    std::string err;
    if (!field->load(nullptr, v, ctx, err)) fail(label, "", "\"" + k + "\": " + err);
    s.overrides.push_back({cls, field, v, k});
  }
  return s;
}

Settings load_settings(const fs::path& file, Assets& assets) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_settings_text(ss.str(), file.string(), assets);
}

}  // namespace engine
