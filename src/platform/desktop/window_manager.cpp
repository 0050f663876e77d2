/*
 * Asks the X server directly about a window, through Xlib functions looked up at run time. Both
 * queries first go through x11_info(), which gives the display and window handles and confirms
 * that the function table is complete. When it fails, or in a build without SDL's X11 driver, they
 * fall back to "a manager is running" and "no geometry".
 */
#include "platform/desktop/window_manager.hpp"

#include <SDL_syswm.h>

#include <type_traits>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace engine {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// libX11 is already loaded by SDL's X11 driver; its functions are taken
// from that copy, so the backend links nothing more.
struct X11 {
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                             unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  Window (*default_root_window)(Display*) = nullptr;
  Status (*get_geometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                         unsigned*) = nullptr;
  Bool (*translate_coordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  bool ok = false;
};

// The table is filled on the first call and kept for the whole process, a failed lookup included.
const X11& x11() {
  static const X11 lib = [] {
    X11 x;
    // RTLD_NOLOAD yields a handle only if the library is already in the process, and null
    // otherwise.
    void* h = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return x;
    auto get = [h](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(h, name));
      return fn != nullptr;
    };
    x.ok = get(x.intern_atom, "XInternAtom") && get(x.get_window_property, "XGetWindowProperty") &&
           get(x.free, "XFree") && get(x.default_root_window, "XDefaultRootWindow") &&
           get(x.get_geometry, "XGetGeometry") &&
           get(x.translate_coordinates, "XTranslateCoordinates");
    return x;
  }();
  return lib;
}

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL reads the version to know which struct layout the caller was built with, so it must be set
  // first. The subsystem test comes before x11(), so the lookup is not tried, and its failure not
  // kept, for a window of another driver.
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && x11().ok;
}
}  // namespace

bool window_manager_running(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return true;
  const X11& x = x11();
  Display* d = info.info.x11.display;
  // True means "only if it exists": None shows that no client has ever created the atom on this
  // server.
  const Atom check = x.intern_atom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = x.get_window_property(d, x.default_root_window(d), check, 0, 1, False,
                                       AnyPropertyType, &type, &format, &count, &after, &data);
  // Only the property's presence counts; its value is not looked at.
  const bool found = rc == Success && data && count > 0;
  if (data) x.free(data);
  return found;
}

std::optional<ServerGeometry> server_geometry(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return std::nullopt;
  const X11& x = x11();
  Display* d = info.info.x11.display;
  Window root = 0, child = 0;
  int gx = 0, gy = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!x.get_geometry(d, info.info.x11.window, &root, &gx, &gy, &w, &h, &border, &depth))
    return std::nullopt;
  int rx = 0, ry = 0;
  // The position from get_geometry is relative to the parent, which may be a window manager's
  // frame. Translating the window's own corner to the root gives the real place: at (4, 24) inside
  // a frame whose origin is at (100, 50), it yields (104, 74).
  x.translate_coordinates(d, info.info.x11.window, root, 0, 0, &rx, &ry, &child);
  return ServerGeometry{rx, ry, static_cast<int>(w), static_cast<int>(h)};
}
#else
bool window_manager_running(SDL_Window*) { return true; }
std::optional<ServerGeometry> server_geometry(SDL_Window*) { return std::nullopt; }
#endif

}  // namespace engine
