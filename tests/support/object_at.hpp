#pragma once
// The object at a path ("/Canvas/Button") in an engine's world, for tests: a
// missing object throws an error naming the path, so the test fails there
// and says which object, instead of crashing on a null pointer later.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/api.hpp"

namespace testsupport {

inline engine::SceneObject& object_at(const engine::Engine& e, std::string_view path) {
  engine::SceneObject* o = e.find_path(path);
  if (!o) throw std::runtime_error("no object " + std::string(path));
  return *o;
}

}  // namespace testsupport
