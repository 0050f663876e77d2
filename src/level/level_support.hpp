#pragma once
// Lookups shared by the level scripts. The level scene is walked by fixed
// child indices and partner components; these helpers turn a missing piece
// into a NullReference (one log line for the call, see the failure policy)
// instead of a null pointer, or tell the caller so it can skip a step.
#include <string>
#include <typeinfo>

#include "platform/api.hpp"
#include "state/counters.hpp"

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
inline bool sounds_on() { return engine::prefs().get_int("music") == 0; }

// Adds `delta` to the "coins" balance (held at the int limit) and returns
// the new balance.
inline int add_coins(int delta) { return add_to_counter("coins", delta); }

}  // namespace game::level
