#pragma once
// Forward declarations shared by the object model and the registry.
#include <typeindex>

namespace engine {
struct ClassInfo;
struct MethodInfo;
template <class T>
class ClassBuilder;
// The registered class of a C++ type, or nullptr when it was never registered.
const ClassInfo* class_info_by_type(std::type_index type);
// Remembered once found: registered classes are never removed, and a
// lookup by type_index compares type names (every component a scene adds).
template <class T>
const ClassInfo* class_info_of() {
  static const ClassInfo* found = nullptr;
  if (!found) found = class_info_by_type(std::type_index(typeid(T)));
  return found;
}
}  // namespace engine
