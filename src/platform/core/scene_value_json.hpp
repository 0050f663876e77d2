#pragma once
// Where a SceneValue meets the JSON library: for the scene loader and the
// codecs' own source files, never for scripts (the include check keeps it so).
#include <nlohmann/json.hpp>

#include "platform/core/scene_value.hpp"

namespace engine {

struct SceneValueAccess {
  static SceneValue of(const nlohmann::json& j) { return SceneValue(&j); }
  static const nlohmann::json& json(const SceneValue& v) {
    return *static_cast<const nlohmann::json*>(v.json_);
  }
};

// The value must outlive the handle.
inline SceneValue scene_value(const nlohmann::json& j) { return SceneValueAccess::of(j); }
inline const nlohmann::json& json_of(const SceneValue& v) { return SceneValueAccess::json(v); }

}  // namespace engine
