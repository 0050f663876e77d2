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
template <class T>
const ClassInfo* class_info_of() {
  return class_info_by_type(std::type_index(typeid(T)));
}
}  // namespace engine
