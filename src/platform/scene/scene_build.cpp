// Building a checked parsed template's objects: every component added, then every
// field loaded, then colliders without a size fitted to their sprites.
#include "platform/core/components.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/texture.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/scene/scene_io.hpp"

namespace engine {

using Json = nlohmann::json;
using namespace scene_io;

namespace {

// Looks objects up among freshly built objects: used while building.
// For a contents template (`slot` set), paths below the slot look among
// the fresh objects (its children to be) and the others in the world.
class BuildContext : public AssetLoadContext {
 public:
  BuildContext(const std::vector<SceneObject*>& roots, Assets& assets, SceneObject* slot = nullptr)
      : AssetLoadContext(assets), roots_(roots), slot_(slot) {
    if (slot_) mount_ = slot_->path();
  }
  bool validating() const override { return false; }
  SceneObject* object(std::string_view path, const ClassInfo* comp, std::string& err) override {
    SceneObject* o = nullptr;
    if (!slot_) {
      o = path.size() > 1 && path[0] == '/' ? find(roots_, path.substr(1)) : nullptr;
    } else if (!path.starts_with(mount_) ||
               (path.size() > mount_.size() && path[mount_.size()] != '/')) {
      o = slot_->engine().find_path(path);
      if (o && comp && comp->name != "SceneObject" && !carries(*o, *comp)) {
        err = "object \"" + std::string(path) + "\" has no " + comp->name;
        return nullptr;
      }
    } else {
      o = path.size() == mount_.size() ? slot_ : find(roots_, path.substr(mount_.size() + 1));
    }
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
  static bool carries(const SceneObject& o, const ClassInfo& comp) {
    for (auto& c : o.components())
      if (c->class_info() == &comp || (c->class_info() && c->class_info()->type == comp.type))
        return true;
    return false;
  }
  const std::vector<SceneObject*>& roots_;
  SceneObject* slot_;
  std::string mount_;
};

struct Builder {
  Engine& engine;
  const ParsedTemplate& parsed;
  struct Pending {
    Component* comp;
    const TemplateComponent* parsed;
  };
  std::vector<Pending> pending;

  SceneObject* create(const TemplateObject& po, SceneObject* parent) {
    auto* o = new SceneObject(engine, po.name);
    o->reserve(po.component_count, po.children.size());
    o->tag = po.tag;
    o->set_transform(po.transform);
    // Inactive objects keep their flag; the world activation pass reads it.
    if (!po.active) o->set_active(false);
    if (po.contents) o->set_pending_contents(po.contents);
    if (parent) o->set_parent(parent);
    for (auto& pc : parsed.components_of(po)) {
      Component* c = pc.cls->add(*o);
      if (!pc.enabled) c->set_enabled(false);
      pending.push_back({c, &pc});
    }
    for (auto& ch : po.children) create(ch, o);
    return o;
  }
};

// Creates `tops` (roots of the file, or the children of a contents root)
// and loads every field.
std::vector<SceneObject*> build_tops(Engine& engine, const ParsedTemplate& parsed,
                                     const Settings* settings,
                                     const std::vector<TemplateObject>& tops, SceneObject* slot) {
  Builder b{engine, parsed, {}};
  b.pending.reserve(parsed.object_count * 2);
  std::vector<SceneObject*> roots;
  roots.reserve(tops.size());
  for (auto& r : tops) roots.push_back(b.create(r, nullptr));
  BuildContext ctx(roots, engine.assets(), slot);
  // The file was validated: a load that fails here (none should) is logged
  // and leaves the field at its default.
  FieldJson json_of(parsed);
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
    for (auto& pf : parsed.fields_of(*p.parsed))
      load(*pf.field, p.comp, json_of(pf.value), parsed.file);
    if (settings)
      for (auto& ov : settings->overrides)
        if (ov.cls == p.parsed->cls)
          load(*ov.field, p.comp, ov.value, settings->file + " (" + ov.key + ")");
  }
  // A collider without a size takes its sprite's box (pivot included), once
  // every renderer of the object has its sprite.
  for (auto& p : b.pending) {
    if (p.comp->kind() != ComponentKind::BoxCollider || parsed.has_field(*p.parsed, "size"))
      continue;
    auto* col = static_cast<BoxCollider*>(p.comp);
    auto* r = col->object().get<SpriteRenderer>();
    if (!r || !r->sprite) continue;
    const Sprite& sp = *r->sprite;
    const Vec2 size = sp.world_size();
    col->set_size(size);
    if (!parsed.has_field(*p.parsed, "offset"))
      col->set_offset({(0.5f - sp.pivot.x) * size.x, (0.5f - sp.pivot.y) * size.y});
  }
  return roots;
}

}  // namespace

std::vector<SceneObject*> build_objects(Engine& engine, const ParsedTemplate& parsed,
                                        const Settings* settings) {
  return build_tops(engine, parsed, settings, parsed.roots, nullptr);
}

std::vector<SceneObject*> build_contents_of(Engine& engine, const ParsedTemplate& parsed,
                                            const Settings* settings, SceneObject& slot) {
  if (parsed.roots.empty()) return {};
  return build_tops(engine, parsed, settings, parsed.roots.front().children, &slot);
}

// Engine's, defined here beside the loader (core cannot see it).
std::vector<SceneObject*> Engine::build_contents(const std::string& file, SceneObject& slot,
                                                 std::string& err) {
  try {
    const auto parsed = assets_->load_contents(file, slot.path());
    const auto* list = dynamic_cast<const ParsedBuildList*>(build_list());
    return build_contents_of(*this, *parsed, list ? &list->settings : nullptr, slot);
  } catch (const SceneError& e) {
    err = e.what();
    return {};
  }
}

std::vector<SceneObject*> ParsedTemplate::build(Engine& engine) const {
  // The engine's build list, when read from a file, carries the deployment settings.
  const auto* list = dynamic_cast<const ParsedBuildList*>(engine.build_list());
  return build_objects(engine, *this, list ? &list->settings : nullptr);
}

}  // namespace engine
