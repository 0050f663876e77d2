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

// The duplicate-key check on one object of N keys whose last key repeats
// the one before (a hostile file; the worst case of a pairwise check): the
// refusal's cost, which grows with N, not with N².
void BM_RefuseDuplicateKeyOfAHugeObject(benchmark::State& state) {
  bench::Scratch scratch;
  auto e = bench::make_engine(scratch);
  std::string text = R"({"name": "huge", "objects": [{"name": "A")";
  for (int k = 0; k < state.range(0); ++k) text += ", \"k" + std::to_string(k) + "\": 0";
  text += ", \"k" + std::to_string(state.range(0) - 1) + "\": 0}]}";
  for (auto _ : state) {
    try {
      engine::parse_scene_text(text, "huge.json", e->assets());
      state.SkipWithError("the duplicate key was not refused");
    } catch (const engine::SceneError&) {
    }
  }
}
BENCHMARK(BM_RefuseDuplicateKeyOfAHugeObject)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
