/*
 * Quits the world at once on a press, asking no confirmation.
 */
#include "navigation/quit.hpp"

namespace game {

void quit::on_press() { engine::world().quit(); }

}  // namespace game
