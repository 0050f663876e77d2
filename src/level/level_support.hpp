#pragma once
// Lookups shared by the level scripts. The level scene is walked by fixed
// child indices and partner components; these helpers turn a missing piece
// into a NullReference (one log line for the call, see the failure policy)
// instead of a null pointer, or tell the caller so it can skip a step.
#include <string>
#include <typeinfo>

#include "platform/api.hpp"
#include "state/counters.hpp"
#include "state/pref_keys.hpp"

namespace game::level {

// The component of type T on `o`; throws NullReference naming the object.
template <class T>
T& need(const engine::SceneObject& o, const char* what) {
  T* c = o.get<T>();
  if (!c) throw engine::NullReference(o.path() + " has no " + what);
  return *c;
}

// Child `index` of `o`, or nullptr when `o` has no such child.
inline engine::SceneObject* child_or_null(const engine::SceneObject& o, int index) {
  return index >= 0 && index < o.child_count() ? o.children()[static_cast<size_t>(index)] : nullptr;
}

// Game-side reads of the "music" key: 0 (the default) means the clicks and
// the answer sounds are on.
inline bool sounds_on() { return keys::music.get() == 0; }

// Starts the celebration particles where the player is looking: the scene
// lays them out for a camera at x 0, and a wide level's own camera may have
// scrolled (cameras here pan along x only), so they take the main camera's x.
inline void show_celebration(engine::SceneObject& particles) {
  if (engine::Camera* cam = engine::world().main_camera()) {
    const engine::Vec3 at = particles.position();
    particles.set_position({cam->object().position().x, at.y, at.z});
  }
  particles.set_active(true);
}

// Adds `delta` to the "coins" balance (held at the int limit) and returns
// the new balance.
inline int add_coins(int delta) { return keys::coins.add(delta); }

}  // namespace game::level
