/*
 * Hands the engine four script classes, each under a string spelled the same as its C++ name.
 */
#include "state/register.hpp"

#include "state/app_state.hpp"

namespace game {

void register_state_scripts() {
  engine::register_class<AppController>("AppController");
  engine::register_class<AppControllerAds>("AppControllerAds");
  engine::register_class<GameManager>("GameManager");
  engine::register_class<PrefController>("PrefController");
}

}  // namespace game
