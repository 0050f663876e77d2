/* The yardstick of first_frame.py: SDL's smallest window program. It starts
 * SDL's video, opens a window of the given size, makes a renderer of the
 * given kind, clears, presents once and quits.
 *
 *   minimal_window software|opengl [WIDTHxHEIGHT]      (default 1280x720)
 */
#include <SDL.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  const char *kind = argc > 1 ? argv[1] : "software";
  int w = 1280, h = 720;
  if (argc > 2 && sscanf(argv[2], "%dx%d", &w, &h) != 2) {
    fprintf(stderr, "usage: %s software|opengl [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  const int software = strcmp(kind, "software") == 0;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, kind);
  /* Software means no GL at all: by default SDL shows the window's surface
   * on X11 through a GL texture of its own (the game turns that off too). */
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window *window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        w, h, SDL_WINDOW_SHOWN);
  SDL_Renderer *renderer =
      window ? SDL_CreateRenderer(window, -1,
                                  software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED)
             : NULL;
  if (!renderer) {
    fprintf(stderr, "no %s window: %s\n", kind, SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
