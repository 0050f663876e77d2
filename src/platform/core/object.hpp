#pragma once
// Scene objects and their components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"

namespace engine {

// The shape a scene is made for (its file's "shape"). A scene made for one
// shape keeps it on a display of the other: it is shown whole, letterboxed.
enum class SceneShape { Any, Landscape, Portrait };

class Engine;
class SceneObject;
struct ClassInfo;

// What the engine keeps lists of and dispatches to. Each built-in component
// class names its kind (kKind), and classes derived from it inherit it, so
// the frame loop tells components apart by one byte instead of by casts.
enum class ComponentKind : std::uint8_t {
  Other,
  Script,
  SpriteRenderer,
  BoxCollider,
  RigidBody,
  Animator,
  AudioSource,
  ParticleSystem,
  Camera,
  Canvas,
};

// Base of everything attached to a scene object.
class Component : public Object {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Other;
  ComponentKind kind() const { return kind_; }
  // This component as T when it is of T's kind (T a built-in component or Script), else nullptr.
  template <class T>
  T* as() {
    return kind_ == T::kKind ? static_cast<T*>(this) : nullptr;
  }

  SceneObject& object() const { return *owner_; }
  const ClassInfo* class_info() const { return class_; }
  // The enabled flag of behaviour components (scripts, renderers, colliders,
  // animators, audio sources, buttons). Changing it on a script dispatches
  // enable/disable when its object is active in the hierarchy.
  bool enabled() const { return enabled_; }
  virtual void set_enabled(bool on) { enabled_ = on; }
  // Active in the hierarchy and enabled.
  bool active_and_enabled() const;

  virtual ~Component() = default;

 protected:
  Component() = default;
  SceneObject* owner() const { return owner_; }  // nullptr until added to an object
  bool enabled_ = true;

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* owner_ = nullptr;
  const ClassInfo* class_ = nullptr;
  ComponentKind kind_ = ComponentKind::Other;
  bool kind_known_ = false;  // set by SceneObject::add<T>; otherwise found once on adding
  bool dead_ = false;        // being destroyed: dropped from the engine's lists
};

class Script;

// Position, scale and rotation relative to the parent; world values are
// derived by walking up the parents (a handful of levels in practice).
// `size` and `anchor` place UI elements inside their canvas (see docs/ui.md).
// A scene object's transform is written through its setters only.
struct Transform {
  Vec3 local_position;
  Vec3 local_scale{1, 1, 1};
  float local_rotation = 0;  // degrees about z
  Vec2 size{100, 100};       // UI rect size in canvas units
  Vec2 anchor{0.5f, 0.5f};   // UI: point of the parent rect the position is measured from
};

class SceneObject : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";

  Engine& engine() const { return *engine_; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  int child_count() const { return static_cast<int>(children_.size()); }
  // Child by sibling index; throws NullReference naming this object when out of range.
  SceneObject& child(int index) const;
  // The first child with this name; null when there is none.
  SceneObject* find_child(std::string_view child_name) const;
  int sibling_index() const;
  void set_parent(SceneObject* new_parent, bool keep_world_position = false);
  std::string path() const;  // "/Root/Child"

  // Local transform. Moves and scalings go through the setters: the
  // engine's point query keeps the colliders' world bounds in a grid, and
  // hears from them which ones may have changed.
  const Transform& transform() const { return transform_; }
  void set_transform(const Transform& t) {
    transform_ = t;
    bounds_changed();
  }
  Vec3 local_position() const { return transform_.local_position; }
  void set_local_position(Vec3 p) {
    if (p == transform_.local_position) return;
    transform_.local_position = p;
    bounds_changed();
  }
  Vec3 local_scale() const { return transform_.local_scale; }
  void set_local_scale(Vec3 s) {
    if (s == transform_.local_scale) return;
    transform_.local_scale = s;
    bounds_changed();
  }
  // Rotation and the UI rect leave collider boxes as they are.
  void set_local_rotation(float degrees) { transform_.local_rotation = degrees; }
  void set_rect_size(Vec2 size) { transform_.size = size; }
  void set_anchor(Vec2 anchor) { transform_.anchor = anchor; }

  // World-space transform.
  Vec3 position() const;
  void set_position(Vec3 world);
  Vec3 world_scale() const;
  // Both in one walk up the parents.
  void world_position_and_scale(Vec3& position, Vec3& scale) const;

  // The world bounds of the colliders on this object and below it may have
  // changed: the next point query places them again. Cheap when repeated
  // (one flag) and a no-op for objects not yet in the world.
  void bounds_changed() {
    if (!moved_) tell_engine_moved();
  }

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get() const {
    for (auto& c : components_) {
      // Only a component of T's kind can be a T: the cast is left for those.
      if constexpr (requires { T::kKind; })
        if (T::kKind != ComponentKind::Other && c->kind() != T::kKind) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  T* get_in_children() const;
  // The component of type T; a missing one throws NullReference naming this object.
  template <class T>
  T& require() const {
    T* c = get<T>();
    if (!c) throw NullReference(path() + " has no such component");
    return *c;
  }
  template <class T>
  T& add();
  Component* add_component(std::unique_ptr<Component> c, const ClassInfo* info);
  // Room for that many components and children (the scene loader knows them).
  void reserve(size_t components, size_t children) {
    components_.reserve(components);
    children_.reserve(children);
  }

  bool destroyed() const { return destroy_pending_; }
  bool surviving() const { return survive_; }

  // The template whose objects become this object's children the first time
  // it is active in the hierarchy ("contents" in a scene file); none when
  // there is none or once it was built. Shared with the parsed file, so an
  // object waiting for its contents holds no text of its own.
  const std::shared_ptr<const std::string>& pending_contents() const { return contents_; }
  void set_pending_contents(std::shared_ptr<const std::string> file) {
    contents_ = std::move(file);
  }

 private:
  friend class Engine;
  void tell_engine_moved();
  Engine* engine_;
  SceneObject* parent_ = nullptr;
  Transform transform_;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const std::string> contents_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set by the engine once the object is in a scene
  bool in_scene_ = false;
  bool destroy_pending_ = false;
  bool survive_ = false;
  bool doomed_ = false;    // in the destroy batch being freed now
  bool retiring_ = false;  // torn down: its scripts' routines are ending
  bool moved_ = false;     // in the engine's list of moved objects
};

template <class T>
T* SceneObject::get_in_children() const {
  if (auto* t = get<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->get_in_children<T>()) return t;
  return nullptr;
}

}  // namespace engine

#include "platform/core/engine_fwd.hpp"

namespace engine {
template <class T>
T& SceneObject::add() {
  auto c = std::make_unique<T>();
  c->kind_ = T::kKind;
  c->kind_known_ = true;
  T& ref = *c;
  add_component(std::move(c), class_info_of<T>());
  return ref;
}
}  // namespace engine
