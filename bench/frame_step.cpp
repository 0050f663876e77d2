// Frame step of the 2,000-object scene with 500 running scripts, and the heap
// allocations a steady-state frame makes (counted by the operator new of
// alloc_counter.hpp; the goal is zero).
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "bench_scene.hpp"

namespace {

// The scene with a canvas and a button on top, loaded and warmed up:
// every script started, every timed call and routine has come round
// several times, the engine's lists have reached their size.
std::unique_ptr<engine::Engine> warm_world(const bench::Scratch& scratch, long& load_allocations) {
  const auto file = bench::write_scene(scratch.path());
  auto e = bench::make_engine(scratch);
  const long before = g_allocations.load();
  e->load_scene_now(engine::parse_scene(file, e->assets()));
  load_allocations = g_allocations.load() - before;
  engine::SceneObject& canvas = e->create_object("Canvas");
  canvas.add<engine::Canvas>();
  engine::SceneObject& button = e->create_object("Button", &canvas);
  button.set_rect_size({200, 80});
  button.add<engine::UiButton>();
  e->run_frames(120);
  return e;
}

void report(benchmark::State& state, engine::Engine& e, long frames, long allocations,
            long load_allocations) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["load_allocs"] =
      static_cast<double>(load_allocations);  // shows the counter counts
  state.counters["routines"] = static_cast<double>(e.running_routines());
  if (!engine::log().lines().empty()) state.SkipWithError(engine::log().lines().front().c_str());
}

// A frame with no input.
void BM_FrameStep(benchmark::State& state) {
  bench::Scratch scratch;
  long load_allocations = 0;
  auto e = warm_world(scratch, load_allocations);
  long frames = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    e->step();
    ++frames;
  }
  report(state, *e, frames, g_allocations.load() - before, load_allocations);
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

// Frames with a finger going down and up every other frame on the screen's
// centre, where a collider (the point query) and the button (the UI query) are.
void BM_FrameStepWithTaps(benchmark::State& state) {
  bench::Scratch scratch;
  long load_allocations = 0;
  auto e = warm_world(scratch, load_allocations);
  long frames = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    e->input().set_finger(0, (frames & 1) ? engine::TouchPhase::Ended : engine::TouchPhase::Began,
                          {640, 360});
    e->step();
    ++frames;
  }
  report(state, *e, frames, g_allocations.load() - before, load_allocations);
}
BENCHMARK(BM_FrameStepWithTaps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
