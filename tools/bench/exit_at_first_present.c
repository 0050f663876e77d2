/* Preloaded (LD_PRELOAD) into a program timed by first_frame.py: the first
 * frame it presents through SDL ends the process, once the X server has
 * taken the frame (XSync), with exit status 42. So "start to exit" is
 * "start to first frame on screen", alike for the game and for the
 * yardstick, and a run that never presents shows as a time-out or another
 * status.
 *
 * Nothing here is linked against SDL or Xlib: a preloaded SDL would be
 * loaded at start-up, where the game loads it later with its desktop backend.
 * Both are looked up when the first frame comes. */
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

enum { kPresented = 42 };

/* SDL's own function: next in the global scope (a program linked with SDL),
 * else in the SDL that a backend module brought in with dlopen. */
static void *sdl_symbol(const char *name) {
  void *f = dlsym(RTLD_NEXT, name);
  if (f) return f;
  void *sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return sdl ? dlsym(sdl, name) : NULL;
}

/* Waits until the X server has handled every request of the window's
 * connection: the frame is on screen. */
static void settle(SDL_Window *window) {
  typedef SDL_bool (*GetWMInfo)(SDL_Window *, SDL_SysWMinfo *);
  typedef int (*XSyncFn)(void *, int);
  GetWMInfo get_info = (GetWMInfo)sdl_symbol("SDL_GetWindowWMInfo");
  void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  XSyncFn x_sync = x11 ? (XSyncFn)dlsym(x11, "XSync") : NULL;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && get_info && x_sync && get_info(window, &info) && info.subsystem == SDL_SYSWM_X11)
    x_sync(info.info.x11.display, 0);
}

void SDL_RenderPresent(SDL_Renderer *renderer) {
  typedef void (*Present)(SDL_Renderer *);
  typedef SDL_Window *(*GetWindow)(SDL_Renderer *);
  ((Present)sdl_symbol("SDL_RenderPresent"))(renderer);
  settle(((GetWindow)sdl_symbol("SDL_RenderGetWindow"))(renderer));
  _exit(kPresented);
}

int SDL_UpdateWindowSurface(SDL_Window *window) {
  typedef int (*Update)(SDL_Window *);
  ((Update)sdl_symbol("SDL_UpdateWindowSurface"))(window);
  settle(window);
  _exit(kPresented);
}
