#include "platform/scene/scene_file.hpp"

#include <fstream>
#include <optional>

#include "platform/core/components.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/scene/asset_codecs.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/json_reader.hpp"
#include "platform/scene/scene_io.hpp"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using json::Document;
using json::Kind;
using json::Node;

bool ProtoComponent::has(std::string_view field_name) const {
  for (auto& f : fields)
    if (f.field->name == field_name) return true;
  return false;
}

namespace scene_io {

[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& msg) {
  throw SceneError(file + ": " + (where.empty() ? "" : where + ": ") + msg);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw SceneError(file.string() + ": cannot be read");
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw SceneError(file.string() + ": cannot be read");
  return text;
}

std::unique_ptr<Document> read_document(std::string text, const std::string& label) {
  try {
    return std::make_unique<Document>(std::move(text));
  } catch (const json::SyntaxError& e) {
    throw SceneError(label + ": " + e.what());
  }
}

// Small files (build list, settings) as the general library's value; read
// by the same reader as scenes, so their syntax errors read alike.
Json read_small(std::string text, const std::string& label) {
  auto doc = read_document(std::move(text), label);
  return doc->to_library(doc->root());
}

// Runs a field's codec under the loader's rules: a codec that trips over a
// value of the wrong kind (a library exception) reports it as a bad value.
bool load_field(const FieldInfo& f, void* self, const Json& value, LoadContext& ctx,
                std::string& err) {
  try {
    return f.load(self, value, ctx, err);
  } catch (const SceneError&) {
    throw;
  } catch (const std::exception& e) {
    err = e.what();
    return false;
  }
}

}  // namespace scene_io

namespace {

using namespace scene_io;

// Looks objects up among freshly built objects: used while building.
class BuildContext : public AssetLoadContext {
 public:
  BuildContext(const std::vector<SceneObject*>& roots, Assets& assets)
      : AssetLoadContext(assets), roots_(roots) {}
  bool validating() const override { return false; }
  SceneObject* object(std::string_view path, const ClassInfo*, std::string& err) override {
    SceneObject* o = path.size() > 1 && path[0] == '/' ? find(roots_, path.substr(1)) : nullptr;
    if (!o) err = "no object at path \"" + std::string(path) + "\"";
    return o;
  }

 private:
  static SceneObject* find(const std::vector<SceneObject*>& level, std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    for (SceneObject* o : level) {
      if (o->name != part) continue;
      if (slash == std::string_view::npos) return o;
      if (auto* f = find(o->children(), path.substr(slash + 1))) return f;
    }
    return nullptr;
  }
  const std::vector<SceneObject*>& roots_;
};

// Reads the object tree of a scene or template file.
class SceneReader {
 public:
  SceneReader(const Document& doc, const std::string& file) : doc_(doc), file_(file) {}

  // `index`: the object's place among its siblings, named in the errors
  // found before its name is known.
  void object(const Node& j, const std::string& parent_path, size_t index, ProtoObject& out,
              size_t& count) {
    const std::string place = parent_path.empty()
                                  ? "root object " + std::to_string(index)
                                  : parent_path + ": child " + std::to_string(index);
    if (j.kind != Kind::Object)
      fail(file_, place, "an object must be a JSON object, got " + std::string(json::describe(j)));
    const Node* name = doc_.member(j, "name");
    if (!name || name->kind != Kind::String) fail(file_, place, "an object needs a \"name\" text");
    out.name = std::string(name->text);
    if (out.name.empty() || out.name.find('/') != std::string::npos)
      fail(file_, place, "object name \"" + out.name + "\" must be non-empty and contain no '/'");
    const std::string path = parent_path + "/" + out.name;
    ++count;
    unique_keys(j, path, "");
    for (const Node& v : doc_.items(j)) {
      const std::string_view k = v.key;
      Vec3 vec;
      if (k == "name") continue;
      if (k == "active") {
        if (v.kind != Kind::Bool) fail(file_, path, "\"active\" must be true or false");
        out.active = v.boolean;
      } else if (k == "tag") {
        if (v.kind != Kind::String) fail(file_, path, "\"tag\" must be a text");
        out.tag = std::string(v.text);
      } else if (k == "position") {
        if (!vec_of(v, vec, 3)) fail(file_, path, "\"position\" must be [x, y] or [x, y, z]");
        out.transform.local_position = vec;
      } else if (k == "scale") {
        if (v.kind == Kind::Number) {
          const float sc = static_cast<float>(v.number);
          out.transform.local_scale = {sc, sc, 1};
        } else if (vec_of(v, vec, 3)) {
          out.transform.local_scale = {vec.x, vec.y, v.count == 3 ? vec.z : 1.0f};
        } else {
          fail(file_, path, "\"scale\" must be a number, [x, y] or [x, y, z]");
        }
      } else if (k == "rotation") {
        if (v.kind != Kind::Number) fail(file_, path, "\"rotation\" must be a number (degrees)");
        out.transform.local_rotation = static_cast<float>(v.number);
      } else if (k == "size") {
        if (!vec_of(v, vec, 2)) fail(file_, path, "\"size\" must be [w, h]");
        out.transform.size = vec.xy();
      } else if (k == "anchor") {
        if (!vec_of(v, vec, 2)) fail(file_, path, "\"anchor\" must be [x, y]");
        out.transform.anchor = vec.xy();
      } else if (k == "components") {
        if (v.kind != Kind::Array) fail(file_, path, "\"components\" must be a list");
        out.components.reserve(v.count);
        for (const Node& cj : doc_.items(v)) out.components.push_back(component(cj, path));
      } else if (k == "children") {
        if (v.kind != Kind::Array) fail(file_, path, "\"children\" must be a list");
        out.children.resize(v.count);
        size_t i = 0;
        for (const Node& c : doc_.items(v)) {
          object(c, path, i, out.children[i], count);
          ++i;
        }
      } else {
        fail(file_, path, "unknown key \"" + std::string(k) + "\"");
      }
    }
  }

 private:
  ProtoComponent component(const Node& cj, const std::string& path) {
    const Node* type = cj.kind == Kind::Object ? doc_.member(cj, "type") : nullptr;
    if (!type || type->kind != Kind::String) fail(file_, path, "a component needs a \"type\" text");
    const std::string type_name(type->text);
    const ClassInfo* cls = class_named(type->text);
    if (!cls || !cls->add) fail(file_, path, "unknown component type \"" + type_name + "\"");
    unique_keys(cj, path, type_name + ".");
    ProtoComponent pc;
    pc.cls = cls;
    if (cj.count > 1) pc.fields.reserve(cj.count - 1);  // all but "type"; none for a bare component
    for (const Node& fv : doc_.items(cj)) {
      if (fv.key == "type") continue;
      if (fv.key == "enabled") {
        if (fv.kind != Kind::Bool) fail(file_, path, type_name + ".enabled must be true or false");
        pc.enabled = fv.boolean;
        continue;
      }
      const FieldInfo* f = cls->field(fv.key);
      if (!f) fail(file_, path, type_name + "." + std::string(fv.key) + ": unknown field");
      pc.fields.push_back({f, doc_.to_library(fv)});
    }
    return pc;
  }

  // A key given twice would silently lose one of the values.
  void unique_keys(const Node& j, const std::string& path, const std::string& prefix) {
    for (std::uint32_t a = j.first; a; a = doc_.at(a).next)
      for (std::uint32_t b = doc_.at(a).next; b; b = doc_.at(b).next)
        if (doc_.at(a).key == doc_.at(b).key)
          fail(file_, path, prefix + std::string(doc_.at(a).key) + " is given twice");
  }

  bool vec_of(const Node& v, Vec3& out, std::uint32_t max) const {
    if (v.kind != Kind::Array || v.count < 2 || v.count > max) return false;
    float c[3] = {0, 0, 0};
    int i = 0;
    for (const Node& e : doc_.items(v)) {
      if (e.kind != Kind::Number) return false;
      c[i++] = static_cast<float>(e.number);
    }
    out = {c[0], c[1], c[2]};
    return true;
  }

  // A file names a handful of types thousands of times: remember them.
  const ClassInfo* class_named(std::string_view name) {
    for (auto& [n, c] : seen_)
      if (n == name) return c;
    const ClassInfo* c = Registry::instance().find(name);
    seen_.emplace_back(name, c);
    return c;
  }

  const Document& doc_;
  const std::string& file_;
  std::vector<std::pair<std::string_view, const ClassInfo*>> seen_;
};

void validate_object(const ProtoObject& o, const std::string& file, const std::string& parent_path,
                     ProtoContext& ctx) {
  const std::string path = parent_path + "/" + o.name;
  for (auto& c : o.components) {
    for (auto& pf : c.fields) {
      std::string err;
      if (!load_field(*pf.field, nullptr, pf.value, ctx, err))
        fail(file, path, c.cls->name + "." + pf.field->name + ": " + err);
    }
  }
  for (auto& ch : o.children) validate_object(ch, file, path, ctx);
}

std::shared_ptr<Prototype> parse_document(const Document& doc, const std::string& file,
                                          Assets& assets) {
  const Node& root = doc.root();
  if (root.kind != Kind::Object) fail(file, "", "a scene file is a JSON object");
  auto p = std::make_shared<Prototype>();
  p->file = file;
  SceneReader reader(doc, file);
  for (const Node& v : doc.items(root)) {
    if (v.key == "name") {
      if (v.kind != Kind::String) fail(file, "", "\"name\" must be a text");
      p->name = std::string(v.text);
    } else if (v.key == "objects") {
      if (v.kind != Kind::Array) fail(file, "", "\"objects\" must be a list");
      p->roots.resize(v.count);
      size_t i = 0;
      for (const Node& o : doc.items(v)) {
        reader.object(o, "", i, p->roots[i], p->object_count);
        ++i;
      }
    } else if (v.key == "shape") {
      const std::string_view w = v.kind == Kind::String ? v.text : std::string_view();
      if (w == "landscape")
        p->shape = SceneShape::Landscape;
      else if (w == "portrait")
        p->shape = SceneShape::Portrait;
      else if (w == "any")
        p->shape = SceneShape::Any;
      else
        fail(file, "", "\"shape\" must be \"landscape\", \"portrait\" or \"any\"");
    } else if (v.key != "comment") {
      fail(file, "", "unknown key \"" + std::string(v.key) + "\"");
    }
  }
  if (p->name.empty()) p->name = fs::path(file).stem().string();
  ProtoContext ctx(p->roots, assets);
  for (auto& r : p->roots) validate_object(r, file, "", ctx);
  return p;
}

struct Builder {
  Engine& engine;
  struct Pending {
    Component* comp;
    const ProtoComponent* proto;
  };
  std::vector<Pending> pending;

  SceneObject* create(const ProtoObject& po, SceneObject* parent) {
    auto* o = new SceneObject(engine, po.name);
    o->reserve(po.components.size(), po.children.size());
    o->tag = po.tag;
    o->set_transform(po.transform);
    // Inactive objects keep their flag; the world activation pass reads it.
    if (!po.active) o->set_active(false);
    if (parent) o->set_parent(parent);
    for (auto& pc : po.components) {
      Component* c = pc.cls->add(*o);
      if (!pc.enabled) c->set_enabled(false);
      pending.push_back({c, &pc});
    }
    for (auto& ch : po.children) create(ch, o);
    return o;
  }
};

}  // namespace

std::shared_ptr<Prototype> parse_scene(const fs::path& file, Assets& assets) {
  const std::string label = file.string();
  auto doc = read_document(read_text(file), label);
  return parse_document(*doc, label, assets);
}

std::shared_ptr<Prototype> parse_scene_text(const std::string& text, const std::string& label,
                                            Assets& assets) {
  auto doc = read_document(text, label);
  return parse_document(*doc, label, assets);
}

std::vector<SceneObject*> build_objects(Engine& engine, const Prototype& proto,
                                        const Settings* settings) {
  Builder b{engine, {}};
  b.pending.reserve(proto.object_count * 2);
  std::vector<SceneObject*> roots;
  roots.reserve(proto.roots.size());
  for (auto& r : proto.roots) roots.push_back(b.create(r, nullptr));
  BuildContext ctx(roots, engine.assets());
  // The file was validated: a load that fails here (none should) is logged
  // and leaves the field at its default.
  auto load = [&ctx](const FieldInfo& f, Component* self, const Json& value,
                     const std::string& file) {
    std::string err;
    if (!load_field(f, self, value, ctx, err))
      log().write(file + ": " + self->object().path() + ": " + self->class_info()->name + "." +
                  f.name + ": " + err);
  };
  for (auto& p : b.pending) {
    // The component itself, not cls->find(): with two of a kind on one object
    // find() would give the first.
    for (auto& pf : p.proto->fields) load(*pf.field, p.comp, pf.value, proto.file);
    if (settings)
      for (auto& ov : settings->overrides)
        if (ov.cls == p.proto->cls)
          load(*ov.field, p.comp, ov.value, settings->file + " (" + ov.key + ")");
  }
  // A collider without a size takes its sprite's box (pivot included), once
  // every renderer of the object has its sprite.
  for (auto& p : b.pending) {
    if (p.comp->kind() != ComponentKind::BoxCollider || p.proto->has("size")) continue;
    auto* col = static_cast<BoxCollider*>(p.comp);
    auto* r = col->object().get<SpriteRenderer>();
    if (!r || !r->sprite) continue;
    const Sprite& sp = *r->sprite;
    const Vec2 size = sp.world_size();
    col->set_size(size);
    if (!p.proto->has("offset"))
      col->set_offset({(0.5f - sp.pivot.x) * size.x, (0.5f - sp.pivot.y) * size.y});
  }
  return roots;
}

std::vector<SceneObject*> Prototype::build(Engine& engine) const {
  // The engine's catalog, when it is a build list, carries the deployment settings.
  const auto* list = dynamic_cast<const BuildList*>(engine.scene_catalog());
  return build_objects(engine, *this, list ? &list->settings : nullptr);
}

}  // namespace engine
