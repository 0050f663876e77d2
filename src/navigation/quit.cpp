#include "navigation/quit.hpp"

namespace game {

void quit::on_press() { engine().quit(); }

}  // namespace game
