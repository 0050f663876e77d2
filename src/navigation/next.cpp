/*
 * Marks its object to outlive scene changes and copies canshowLogs into
 * AppControllerAds::PutOffLogs at start.
 */
#include "navigation/next.hpp"

#include "state/app_state.hpp"

namespace game {

void next::start() {
  engine::world().keep_across_scenes(object());
  AppControllerAds::PutOffLogs = canshowLogs;
}

void next::describe(engine::ClassBuilder<next>& c) { c.field("canshowLogs", &next::canshowLogs); }

}  // namespace game
