#pragma once
// Values that cross the boundary between data (scene files, the headless
// driver) and code: arguments of bound calls and driver calls.
#include <string>
#include <variant>

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"

namespace engine {

class SceneObject;

using Value =
    std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Ref<SceneObject>>;

// Text forms used by the driver: floats in shortest round-trip form,
// texts as JSON strings, vectors as "(x, y)".
std::string format_float(float f);
std::string format_string(std::string_view s);  // JSON string with quotes
std::string format_vec(Vec2 v);
std::string format_vec(Vec3 v);
std::string format_color(Color c);

}  // namespace engine
