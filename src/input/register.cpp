/*
 * Registers the Utility class with the engine under its own name.
 */
#include "input/register.hpp"

#include "input/utility.hpp"

namespace game {

void register_input_scripts() { engine::register_class<Utility>("Utility"); }

}  // namespace game
