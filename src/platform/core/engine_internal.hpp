#pragma once
// Helpers shared by the engine's own source files (not for scripts).
#include "platform/core/object.hpp"

namespace engine::detail {

template <class T>
T* as_kind(Component* c) {
  return c ? c->as<T>() : nullptr;
}
template <class T>
T* as_kind(Component& c) {
  return c.as<T>();
}
constexpr double kTimeEpsilon = 1e-9;  // absorbs the rounding of summed frame times

}  // namespace engine::detail
