#pragma once
// The engine's built-in components. Their state is plain data that the
// frame loop, the physics queries and the backends read.
#include "platform/core/audio_components.hpp"
#include "platform/core/physics_components.hpp"
#include "platform/core/render_components.hpp"
#include "platform/core/ui_components.hpp"

namespace engine {

// Registers the built-in classes (once per process) for scene files and the driver.
void register_builtin_components();

}  // namespace engine
