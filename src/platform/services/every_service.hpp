#pragma once
// The services and every service's own header, for the code that wires
// them (app/, the backends) and for tests. A script includes only the
// header of the service it uses.
#include "platform/services/ads.hpp"
#include "platform/services/device.hpp"
#include "platform/services/event_queue.hpp"
#include "platform/services/gallery.hpp"
#include "platform/services/gate.hpp"
#include "platform/services/java.hpp"
#include "platform/services/leaderboard.hpp"
#include "platform/services/notices.hpp"
#include "platform/services/sandbox.hpp"
#include "platform/services/services.hpp"
#include "platform/services/urls.hpp"
