#pragma once
// What the display server itself says about our window, past SDL's own idea
// of it. On an X server with no window manager (a bare Xvfb, a kiosk), a
// full-screen request is only a hint that nobody acts on: SDL then believes
// the window fills the screen while it keeps its old size, and the picture
// is drawn for a screen it is not on (cropped, and a half-size dialog after
// going back). These let the desktop notice and do the work itself.
#include <SDL.h>

#include <optional>

namespace engine {

// False only on X11 when no window manager announces itself
// (_NET_SUPPORTING_WM_CHECK on the root window); true elsewhere.
bool window_manager_running(SDL_Window* window);

struct ServerGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
// The window's position and size as the X server has them; nothing on
// other systems, where SDL's own figures are the server's.
std::optional<ServerGeometry> server_geometry(SDL_Window* window);

}  // namespace engine
