// How the engine's costs grow with the size of the world, at 1k, 10k and
// 100k: a frame of timed calls with 37 different periods, unloading a scene
// whose scripts each hold a waiting routine, one point query (a tap) among
// colliders, still and moving, and loading a scene, per object. Steady
// frames of timed calls and taps report their heap allocations (the goal
// is zero).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "bench_scene.hpp"

namespace {

// Holds one routine that waits far longer than the benchmark runs.
class LongWaiter : public engine::Script {
 public:
  void start() override { start_routine(wait(), "wait"); }
  engine::Routine wait() { co_await engine::wait_seconds(1e6f); }
  static void describe(engine::ClassBuilder<LongWaiter>&) {}
};

void register_scale_scripts() {
  static bool done = false;
  if (done) return;
  done = true;
  bench::register_bench_scripts();
  engine::register_class<LongWaiter>("LongWaiter");
}

std::unique_ptr<engine::Engine> empty_world(const bench::Scratch& scratch) {
  register_scale_scripts();
  auto e = bench::make_engine(scratch);
  e->load_scene_now(
      engine::parse_scene_text(R"({"name": "empty", "objects": []})", "empty", e->assets()));
  return e;
}

void check_log(benchmark::State& state) {
  if (!engine::log().lines().empty()) state.SkipWithError(engine::log().lines().front().c_str());
  engine::log().clear();
}

// One frame with N scripts whose timed calls come round on 37 periods
// (50 ms .. 410 ms): each frame runs the few that are due.
void BM_TimedCallsManyPeriods(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = empty_world(scratch);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& o = e->create_object("T" + std::to_string(i));
    o.add<bench::Ticker>().every = 0.05f + 0.01f * static_cast<float>(i % 37);
  }
  e->run_frames(30);  // every period has come round once
  const long before = g_allocations.load();
  long frames = 0;
  for (auto _ : state) {
    e->step();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
  check_log(state);
}
BENCHMARK(BM_TimedCallsManyPeriods)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Changing to an empty scene from one of N objects whose scripts each hold
// a waiting routine: the teardown that retires every routine.
void BM_UnloadRoutineScripts(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = empty_world(scratch);
  const int n = static_cast<int>(state.range(0));
  std::string text = R"({"name": "routines", "objects": [)";
  for (int i = 0; i < n; ++i)
    text += std::string(i ? "," : "") + R"({"name": "W)" + std::to_string(i) +
            R"(", "components": [{"type": "LongWaiter"}]})";
  text += "]}";
  auto scene = engine::parse_scene_text(text, "routines", e->assets());
  auto empty =
      engine::parse_scene_text(R"({"name": "empty", "objects": []})", "empty", e->assets());
  for (auto _ : state) {
    state.PauseTiming();
    e->load_scene_now(scene);
    e->step();  // starts: every script starts its routine
    if (e->running_routines() != static_cast<size_t>(n)) state.SkipWithError("routines missing");
    state.ResumeTiming();
    e->load_scene_now(empty);
  }
  check_log(state);
}
BENCHMARK(BM_UnloadRoutineScripts)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// N colliders of 1×1 laid out on a square grid (spacing 1.5), with sprites
// of 7 different orders.
engine::Vec3 home_of(int i, int side) {
  return {static_cast<float>(i % side) * 1.5f, static_cast<float>(i / side) * 1.5f, 0};
}

std::vector<engine::SceneObject*> collider_field(engine::Engine& e, int n, int side) {
  std::vector<engine::SceneObject*> objects;
  objects.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto& o = e.create_object("C" + std::to_string(i));
    o.set_position(home_of(i, side));
    o.add<engine::BoxCollider>();
    o.add<engine::SpriteRenderer>().sortingOrder = i % 7;
    objects.push_back(&o);
  }
  return objects;
}

int side_for(int n) {
  int side = 1;
  while (side * side < n) ++side;
  return side;
}

// One point query among N colliders, the tapped point covered by a single
// one. The cost should stay flat as N grows.
void BM_TapAmongColliders(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = empty_world(scratch);
  const int n = static_cast<int>(state.range(0));
  const int side = side_for(n);
  collider_field(*e, n, side);
  e->step();
  const engine::Vec2 point{static_cast<float>(side / 2) * 1.5f + 0.2f,
                           static_cast<float>(side / 2) * 1.5f - 0.1f};
  if (!e->collider_at(point)) state.SkipWithError("the point hits no collider");
  const long before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(e->collider_at(point));
  state.counters["allocs_per_tap"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  check_log(state);
}
BENCHMARK(BM_TapAmongColliders)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A frame in which M of N colliders move (each around its place, a cycle of
// 16 frames that crosses cells), then one tap: what keeping the query's
// grid current costs. M = N is the worst case, every box placed again.
void BM_TapAmongMovingColliders(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = empty_world(scratch);
  const int n = static_cast<int>(state.range(0));
  const int movers = static_cast<int>(state.range(1));
  const int side = side_for(n);
  const std::vector<engine::SceneObject*> objects = collider_field(*e, n, side);
  const engine::Vec2 point{static_cast<float>(side / 2) * 1.5f + 0.2f,
                           static_cast<float>(side / 2) * 1.5f - 0.1f};
  const int stride = n / movers;
  int frame = 0;
  auto move_and_tap = [&] {
    const float phase = static_cast<float>(frame++ % 16) / 16.0f * 6.2831853f;
    const engine::Vec3 shift{0.6f * std::cos(phase), 0.6f * std::sin(phase), 0};
    for (int k = 0; k < movers; ++k) {
      const int i = k * stride;
      objects[static_cast<size_t>(i)]->set_local_position(home_of(i, side) + shift);
    }
    return e->collider_at(point);
  };
  for (int i = 0; i < 32; ++i) move_and_tap();  // two cycles: the grid's memory has grown
  const long before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(move_and_tap());
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["per_mover"] = benchmark::Counter(
      static_cast<double>(movers),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  check_log(state);
}
BENCHMARK(BM_TapAmongMovingColliders)
    ->Args({1000, 1000})
    ->Args({10000, 10000})
    ->Args({100000, 100000})
    ->Args({100000, 100})
    ->Unit(benchmark::kMicrosecond);

// Reading, checking, building and waking a scene of N objects (a renderer
// and a collider each, in groups of ten under a parent), replacing the scene
// before. The per-object cost should stay flat as N grows.
void BM_SceneLoadPerObject(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = empty_world(scratch);
  const int n = static_cast<int>(state.range(0));
  std::string text = R"({"name": "many", "objects": [)";
  for (int g = 0; g < n / 10; ++g) {
    text += std::string(g ? "," : "") + R"({"name": "G)" + std::to_string(g) +
            R"(", "position": [1, 2], "children": [)";
    for (int k = 0; k < 9; ++k)
      text += std::string(k ? "," : "") + R"({"name": "O)" + std::to_string(k) +
              R"(", "position": [)" + std::to_string(k) +
              R"(, 0.5], "components": [{"type": "SpriteRenderer", "color": [1, 0.5, 0.25, 1], )"
              R"("sortingOrder": 3}, {"type": "BoxCollider", "size": [1, 1]}]})";
    text += "]}";
  }
  text += "]}";
  auto empty =
      engine::parse_scene_text(R"({"name": "empty", "objects": []})", "empty", e->assets());
  for (auto _ : state) {
    e->load_scene_now(engine::parse_scene_text(text, "many", e->assets()));
    state.PauseTiming();
    e->load_scene_now(empty);
    state.ResumeTiming();
  }
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  check_log(state);
}
BENCHMARK(BM_SceneLoadPerObject)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
