/*
 * Registers the engine's built-in components and then the game's scripts, doing the work on the
 * first call only.
 */
#include "ads/register.hpp"
#include "app/boot.hpp"
#include "device/register.hpp"
#include "input/register.hpp"
#include "level/register.hpp"
#include "navigation/register.hpp"
#include "promotion/register.hpp"
#include "state/register.hpp"

namespace app {

void register_game() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a nested call would return at once.
  done = true;
  engine::register_builtin_components();
  game::register_state_scripts();
  game::register_input_scripts();
  game::register_level_scripts();
  game::register_device_scripts();
  game::register_ads_scripts();
  game::register_navigation_scripts();
  game::register_promotion_scripts();
}

}  // namespace app
