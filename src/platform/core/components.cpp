/*
 * Puts the built-in classes into the class registry under their string names. The Engine
 * constructor calls it before any object exists; only SceneObject also gets a lookup and members
 * here.
 */
#include "platform/core/components.hpp"

#include "platform/core/registry.hpp"

namespace engine {

// --- registration -------------------------------------------------------------------

void register_builtin_components() {
  // Outlives each engine, so a second Engine in the same process registers nothing again.
  static bool done = false;
  if (done) return;
  done = true;
  {
    // Engine::call_bound compares this exact name: under another, it would cast the object to
    // Component*.
    ClassInfo& so = register_class<SceneObject>("SceneObject");
    // The object itself is the call's self, not one of its components.
    so.find = [](SceneObject& o) -> void* { return &o; };
    ClassBuilder<SceneObject> b(so);
    b.property("active", &SceneObject::active_self, &SceneObject::set_active)
        .property("position", &SceneObject::position, &SceneObject::set_position)
        .property("localPosition", &SceneObject::local_position, &SceneObject::set_local_position)
        .property("localScale", &SceneObject::local_scale, &SceneObject::set_local_scale)
        .property("activeInHierarchy", &SceneObject::active_in_hierarchy, nullptr)
        .method("SetActive", &SceneObject::set_active);
  }
  register_class<SpriteRenderer>("SpriteRenderer");
  register_class<BoxCollider>("BoxCollider");
  register_class<RigidBody>("RigidBody");
  register_class<Animator>("Animator");
  register_class<AudioSource>("AudioSource");
  register_class<ParticleSystem>("ParticleSystem");
  register_class<Camera>("Camera");
  register_class<Canvas>("Canvas");
  // The UI classes register without their Ui prefix.
  register_class<UiImage>("Image");
  register_class<UiText>("Text");
  register_class<UiButton>("Button");
}

}  // namespace engine
