#pragma once
// Counters for measuring the backend's cost from outside (benchmarks): how
// often SDL and its helper libraries allocate through SDL's allocator.

namespace engine {

// Routes SDL's allocator through a counter (forwarding to the allocator in
// place before). Call once, early; later calls do nothing.
void count_sdl_allocations();
// Allocations (malloc, calloc, realloc) made through SDL since counting began.
long sdl_allocations();

}  // namespace engine
