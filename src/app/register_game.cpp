#include "app/boot.hpp"
#include "input/utility.hpp"
#include "state/app_state.hpp"

namespace app {

void register_game() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::register_builtin_components();
  game::register_state_scripts();
  game::register_input_scripts();
}

}  // namespace app
