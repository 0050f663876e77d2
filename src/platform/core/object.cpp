/*
 * Keeps the tree of scene objects, works out world transforms from it and reports changes to the
 * engine. World position and scale are not stored: they come from recursing up parent_ on each
 * query, so relinking an object or moving a parent shows in its descendants at once. Rotation
 * plays no part in them. An object owns its components and its children, while the engine holds
 * the list of roots and is told of moves, reparenting and new components.
 */
#include "platform/core/object.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace engine {

bool Component::active_and_enabled() const {
  return owner_ && owner_->active_in_hierarchy() && enabled_ && !dead_;
}

SceneObject::SceneObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

SceneObject::~SceneObject() {
  // Freed outside a destroy batch (which takes moved objects off the list).
  if (moved_) engine_->forget_moved(*this);
  // Children are owned by their parent.
  for (auto* c : children_) {
    c->parent_ = nullptr;
    delete c;
  }
  children_.clear();
  components_.clear();
}

void SceneObject::tell_engine_moved() {
  if (in_scene_) engine_->note_moved(*this);
}

void SceneObject::set_active(bool on) { engine_->on_set_active(*this, on); }

SceneObject& SceneObject::child(int index) const {
  if (index < 0 || index >= child_count())
    throw NullReference("child " + std::to_string(index) + " of " + path() + " does not exist (" +
                        std::to_string(child_count()) + " children)");
  return *children_[static_cast<size_t>(index)];
}

SceneObject* SceneObject::find_child(std::string_view child_name) const {
  for (auto* c : children_)
    if (c->name == child_name) return c;
  return nullptr;
}

int SceneObject::sibling_index() const {
  const auto& sib = parent_ ? parent_->children_ : engine_->roots();
  auto it = std::find(sib.begin(), sib.end(), this);
  // A parentless object missing from the roots gives -1.
  return it == sib.end() ? -1 : static_cast<int>(it - sib.begin());
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world_position) {
  if (new_parent == parent_) return;
  for (auto* p = new_parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read while the old parent is still linked, since position() walks parent_.
  const Vec3 world = position();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (in_scene_) {
    engine_->detach_root(*this);
  }
  parent_ = new_parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (in_scene_) {
    engine_->attach_root(*this);
  }
  // Otherwise the local position stays and the world position follows the new parent.
  if (keep_world_position) set_position(world);
  // Needed even after set_position, which reports nothing when the local position comes out
  // unchanged although the parent's scale may differ.
  bounds_changed();
  if (in_scene_) engine_->on_reparented(*this);
}

std::string SceneObject::path() const {
  std::string p = parent_ ? parent_->path() : std::string();
  return p + "/" + name;
}

Vec3 SceneObject::position() const {
  if (!parent_) return transform_.local_position;
  // The two walks make the cost grow with the square of the depth; world_position_and_scale gets
  // both in one.
  const Vec3 pp = parent_->position();
  const Vec3 ps = parent_->world_scale();
  const Vec3 l = transform_.local_position;
  return {pp.x + l.x * ps.x, pp.y + l.y * ps.y, pp.z + l.z};
}

void SceneObject::set_position(Vec3 world) {
  if (!parent_) {
    set_local_position(world);
    return;
  }
  const Vec3 pp = parent_->position();
  const Vec3 ps = parent_->world_scale();
  // An axis the parent scales to 0 cannot be inverted, so its local value becomes 0 rather than
  // infinity or NaN.
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  // Inverse of position(): with the parent at x 10 and scale 2, world x 14 gives local 2. Z is
  // only offset, not scaled, in both directions.
  set_local_position({div(world.x - pp.x, ps.x), div(world.y - pp.y, ps.y), world.z - pp.z});
}

Vec3 SceneObject::world_scale() const {
  const Vec3 s = transform_.local_scale;
  if (!parent_) return s;
  const Vec3 p = parent_->world_scale();
  return {s.x * p.x, s.y * p.y, s.z * p.z};
}

void SceneObject::world_position_and_scale(Vec3& pos, Vec3& scale) const {
  if (!parent_) {
    pos = transform_.local_position;
    scale = transform_.local_scale;
    return;
  }
  Vec3 pp, ps;
  parent_->world_position_and_scale(pp, ps);
  const Vec3 l = transform_.local_position, s = transform_.local_scale;
  pos = {pp.x + l.x * ps.x, pp.y + l.y * ps.y, pp.z + l.z};
  scale = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
}

namespace {
// For components added without their static type (add<T> knows it).
ComponentKind classify(Component& c) {
  if (dynamic_cast<Script*>(&c)) return ComponentKind::Script;
  if (dynamic_cast<SpriteRenderer*>(&c)) return ComponentKind::SpriteRenderer;
  if (dynamic_cast<BoxCollider*>(&c)) return ComponentKind::BoxCollider;
  if (dynamic_cast<RigidBody*>(&c)) return ComponentKind::RigidBody;
  if (dynamic_cast<Animator*>(&c)) return ComponentKind::Animator;
  if (dynamic_cast<AudioSource*>(&c)) return ComponentKind::AudioSource;
  if (dynamic_cast<ParticleSystem*>(&c)) return ComponentKind::ParticleSystem;
  if (dynamic_cast<Camera*>(&c)) return ComponentKind::Camera;
  if (dynamic_cast<Canvas*>(&c)) return ComponentKind::Canvas;
  return ComponentKind::Other;
}
}  // namespace

Component* SceneObject::add_component(std::unique_ptr<Component> c, const ClassInfo* info) {
  if (!c->kind_known_) {
    c->kind_ = classify(*c);
    c->kind_known_ = true;
  }
  c->owner_ = this;
  c->class_ = info;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // The fields are set and the component is stored before the engine hears of it, so the callback
  // can rely on object(), class_info() and kind().
  engine_->on_component_added(*raw);
  return raw;
}

const ClassInfo* class_info_by_type(std::type_index type) {
  return Registry::instance().find(type);
}

}  // namespace engine
