// Starting the game and loading the level scene, with the real assets.
//
// Goals: boot to the first frame of the first scene (consent) in at most
// 30 ms, and the level scene in at most 10 ms (bench/level_load.cpp follows
// the level scene's cost as the number of levels grows).
//
//   BM_BootToFirstFrame       app::boot() + the first step(), the device folder
//                             kept from run to run (a player's second start)
//   BM_BootToFirstFrameFresh  the same on an empty device folder (first start:
//                             the preference store is created)
//   BM_BootPart/part:N        the pieces of boot(), one at a time: 0 the engine
//                             (sandbox and store), 1 the build list and settings
//                             (every scene parsed and validated), 2 the first
//                             scene built, 3 its first frame
//   BM_ParseGameplay          parse + validate assets/scenes/gameplay.json with
//                             the picture cache warm (as on a scene change) and
//                             cold (a fresh cache: headers read again)
//   BM_LoadGameplay           load_scene_now of the parsed level scene over an
//                             empty one; first_frame:1 adds the step that runs
//                             the scripts' start(), which builds the first level
//                             from its own file
//
// The process as a whole (loader, libraries, exit) is timed by
// tools/bench/start_time.sh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/services/device.hpp"
#include "platform/services/services.hpp"
#include "state/app_state.hpp"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "pr-game-start-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

app::Options headless_options(const fs::path& device) {
  app::Options opts;
  opts.headless = true;
  opts.device_root = device;
  return opts;
}

std::unique_ptr<engine::Engine> boot_or_skip(const app::Options& opts, benchmark::State& state) {
  std::string error;
  auto e = app::boot(opts, error);
  if (!e) state.SkipWithError(error.c_str());
  return e;
}

// A log line during the run means the figure is of a broken start.
void check_log(benchmark::State& state) {
  if (!engine::log().lines().empty()) state.SkipWithError(engine::log().lines().front().c_str());
}

void BM_BootToFirstFrame(benchmark::State& state) {
  TempDir dir;
  const app::Options opts = headless_options(dir.path() / "device");
  {
    std::string error;
    app::boot(opts, error);  // creates the device folder and the store once
  }
  engine::log().clear();
  std::string scene;
  for (auto _ : state) {
    auto e = boot_or_skip(opts, state);
    if (!e) break;
    e->step();
    state.PauseTiming();
    scene = e->scene_name();
    e.reset();
    state.ResumeTiming();
  }
  state.SetLabel(scene);
  check_log(state);
}
BENCHMARK(BM_BootToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_BootToFirstFrameFresh(benchmark::State& state) {
  TempDir dir;
  int run = 0;
  engine::log().clear();
  for (auto _ : state) {
    const app::Options opts = headless_options(dir.path() / std::to_string(run++));
    auto e = boot_or_skip(opts, state);
    if (!e) break;
    e->step();
    state.PauseTiming();
    e.reset();
    std::error_code ec;
    fs::remove_all(*opts.device_root, ec);
    state.ResumeTiming();
  }
  check_log(state);
}
BENCHMARK(BM_BootToFirstFrameFresh)->Unit(benchmark::kMillisecond);

// The pieces of boot(), in its order, each timed on its own.
enum Part { kEngine, kBuildList, kFirstScene, kFirstStep };

void BM_BootPart(benchmark::State& state) {
  const Part part = static_cast<Part>(state.range(0));
  TempDir dir;
  app::register_game();
  engine::EngineConfig cfg;
  cfg.assets_root = app::default_assets_root();
  cfg.device_root = dir.path() / "device";
  { auto warm = app::make_engine(cfg); }  // the device folder exists from here on
  engine::log().clear();
  for (auto _ : state) {
    if (part == kEngine) {
      auto e = app::make_engine(cfg);
      state.PauseTiming();
      e.reset();
      state.ResumeTiming();
      continue;
    }
    state.PauseTiming();
    auto e = app::make_engine(cfg);
    e->services().device().apply_screen(e->screen());
    if (part == kBuildList) state.ResumeTiming();
    auto list = engine::load_build_list(cfg.assets_root / "build.json", e->assets());
    list->settings = engine::load_settings(cfg.assets_root / "deployment.json", e->assets());
    e->set_build_list(list);
    if (part == kBuildList) state.PauseTiming();
    if (part == kFirstScene) state.ResumeTiming();
    e->load_scene_now(list->scene(0));
    if (part == kFirstScene) state.PauseTiming();
    if (part == kFirstStep) state.ResumeTiming();
    e->step();
    if (part == kFirstStep) state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  check_log(state);
}
BENCHMARK(BM_BootPart)
    ->ArgName("part")
    ->Arg(kEngine)
    ->Arg(kBuildList)
    ->Arg(kFirstScene)
    ->Arg(kFirstStep)
    ->Unit(benchmark::kMillisecond);

// An engine booted as the game boots, at the level scene's index.
struct LevelWorld {
  TempDir dir;
  std::unique_ptr<engine::Engine> e;
  std::shared_ptr<const engine::ParsedTemplate> gameplay;
  std::shared_ptr<const engine::ParsedTemplate> empty;
  fs::path file;

  explicit LevelWorld(benchmark::State& state) {
    e = boot_or_skip(headless_options(dir.path() / "device"), state);
    if (!e) return;
    const int index = e->build_list()->index_of("gameplay");
    if (index < 0) {
      state.SkipWithError("no scene 'gameplay' in the build list");
      e.reset();
      return;
    }
    gameplay = static_cast<const engine::ParsedBuildList*>(e->build_list())->scene(static_cast<size_t>(index));
    file = e->assets().root() / "scenes" / "gameplay.json";
    empty = engine::parse_scene_text(R"({"name": "empty", "objects": []})", "empty", e->assets());
    game::AppController::levelNum = 0;
    engine::log().clear();
  }
};

void BM_ParseGameplay(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  LevelWorld w(state);
  if (!w.e) return;
  size_t objects = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      auto assets = std::make_unique<engine::Assets>(w.e->assets().root());
      state.ResumeTiming();
      auto parsed = engine::parse_scene(w.file, *assets);
      objects = parsed->object_count;
      benchmark::DoNotOptimize(parsed);
      state.PauseTiming();
      parsed.reset();
      assets.reset();
      state.ResumeTiming();
    } else {
      auto parsed = engine::parse_scene(w.file, w.e->assets());
      objects = parsed->object_count;
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["file_KB"] = static_cast<double>(fs::file_size(w.file)) / 1024.0;
  check_log(state);
}
BENCHMARK(BM_ParseGameplay)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadGameplay(benchmark::State& state) {
  const bool with_frame = state.range(0) != 0;
  LevelWorld w(state);
  if (!w.e) return;
  for (auto _ : state) {
    state.PauseTiming();
    w.e->load_scene_now(w.empty);  // the last copy is destroyed outside the timing
    game::AppController::levelNum = 0;
    state.ResumeTiming();
    w.e->load_scene_now(w.gameplay);
    if (with_frame) w.e->step();
  }
  state.counters["objects"] = static_cast<double>(w.gameplay->object_count);
  state.SetLabel(w.e->scene_name());
  check_log(state);
}
BENCHMARK(BM_LoadGameplay)->ArgName("first_frame")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
