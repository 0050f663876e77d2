// Loading the 2,000-object benchmark scene from its file: reading and
// validating it, and the whole load (validate, build, wake and enable,
// replacing the scene loaded before).
#include <benchmark/benchmark.h>

#include "bench_scene.hpp"

namespace {

void BM_ParseScene(benchmark::State& state) {
  bench::Scratch scratch;
  const auto file = bench::write_scene(scratch.path());
  auto e = bench::make_engine(scratch);
  for (auto _ : state) benchmark::DoNotOptimize(engine::parse_scene(file, e->assets()));
}
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
  bench::Scratch scratch;
  const auto file = bench::write_scene(scratch.path());
  auto e = bench::make_engine(scratch);
  for (auto _ : state) e->load_scene_now(engine::parse_scene(file, e->assets()));
  state.counters["objects"] = static_cast<double>(e->roots().size());
  if (!engine::log().lines().empty()) state.SkipWithError(engine::log().lines().front().c_str());
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
