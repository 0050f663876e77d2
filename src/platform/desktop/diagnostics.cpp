/*
 * Counts SDL's allocations by putting wrappers in front of the allocator it had; frees are
 * forwarded uncounted, so the total is of calls made, not of blocks alive.
 */
#include "platform/desktop/diagnostics.hpp"

#include <SDL.h>

#include <atomic>

namespace engine {

namespace {
std::atomic<long> g_allocs{0};
bool g_counting = false;
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;

void* SDLCALL counted_malloc(size_t n) {
  ++g_allocs;
  return g_malloc(n);
}
void* SDLCALL counted_calloc(size_t a, size_t b) {
  ++g_allocs;
  return g_calloc(a, b);
}
void* SDLCALL counted_realloc(void* p, size_t n) {
  ++g_allocs;
  return g_realloc(p, n);
}
void SDLCALL forwarded_free(void* p) { g_free(p); }
}  // namespace

void count_sdl_allocations() {
  // A second pass would save the wrappers as the originals, and each would then call itself
  // without end.
  if (g_counting) return;
  g_counting = true;
  SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
  SDL_SetMemoryFunctions(counted_malloc, counted_calloc, counted_realloc, forwarded_free);
}

long sdl_allocations() { return g_allocs; }

}  // namespace engine
