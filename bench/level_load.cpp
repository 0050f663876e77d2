// Loading one level of the level scene as the game does it on "next" or
// "retry" (the scene's file already read once, as the build list keeps it;
// the level's own file read as it is shown), with 64, 128 and 512 levels in
// the game. The levels are the shipped ones repeated, each a slot of the
// scene and a file of its own; the level loaded is always a copy of the last
// shipped level, so only the number of levels around it changes.
//
// Goal: the load does not grow with the number of levels (at most 1.2 times
// as long with 512 levels as with 64). Before the levels had files of their
// own (every level in the scene) it was 0.51, 0.96 and 5.4 ms.
//
//   BM_LoadLevel/levels:N/reload:R  load_scene_now of the parsed level scene
//                           and the first frame, which builds and shows the
//                           level; over an empty scene (R 0) or over the level
//                           scene itself (R 1, its teardown included)
//   BM_ParseLevelScene/levels:N  reading and checking the level scene's file
//                           (once per run of the game)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/boot.hpp"
#include "bench_scene.hpp"
#include "platform/api.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/scene_file.hpp"
#include "state/app_state.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string read_file(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& f, const std::string& text) {
  fs::create_directories(f.parent_path());
  std::ofstream(f, std::ios::binary) << text;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string node_name(int index) {
  char buf[16];
  snprintf(buf, sizeof buf, "Level%02d", index + 1);
  return buf;
}

// The text of shipped level `from` renamed as level `to` (both counted from 0).
std::string renamed(std::string text, int from, int to) {
  replace_all(text, "/Levels/" + node_name(from) + "/", "/Levels/" + node_name(to) + "/");
  replace_all(text, "\"/Levels/" + node_name(from) + "\"", "\"/Levels/" + node_name(to) + "\"");
  replace_all(text, "\"name\": \"" + node_name(from) + "\"", "\"name\": \"" + node_name(to) + "\"");
  return text;
}

std::string level_file(int index) {
  char buf[32];
  snprintf(buf, sizeof buf, "levels/level-%02d.json", index + 1);
  return buf;
}

// An assets folder holding the shipped assets, with a level scene of `count`
// levels in place of the shipped one: each level a slot of the scene and a
// file of its own.
fs::path make_assets(const fs::path& dir, int count) {
  const fs::path shipped = app::default_assets_root();
  const fs::path root = dir / "assets";
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "levels");
  for (auto& entry : fs::directory_iterator(shipped)) {
    const fs::path name = entry.path().filename();
    if (name != "scenes" && name != "levels")
      fs::create_directory_symlink(entry.path(), root / name);
  }
  for (auto& entry : fs::directory_iterator(shipped / "scenes"))
    if (entry.path().filename() != "gameplay.json")
      fs::create_symlink(entry.path(), root / "scenes" / entry.path().filename());
  Json scene = Json::parse(read_file(shipped / "scenes" / "gameplay.json"));
  Json& levels = scene["objects"][0]["children"];
  const int have = static_cast<int>(levels.size());
  levels = Json::array();
  for (int i = 0; i < count; ++i) {
    const int from = i % have;
    levels.push_back({{"name", node_name(i)}, {"active", false}, {"contents", level_file(i)}});
    write_file(root / level_file(i), renamed(read_file(shipped / level_file(from)), from, i));
  }
  write_file(root / "scenes" / "gameplay.json", scene.dump());
  return root;
}

struct LevelWorld {
  bench::Scratch dir;
  std::unique_ptr<engine::Engine> e;
  std::shared_ptr<const engine::ParsedTemplate> gameplay;
  std::shared_ptr<const engine::ParsedTemplate> empty;
  fs::path file;

  LevelWorld(benchmark::State& state, int count) {
    app::Options opts;
    opts.headless = true;
    opts.device_root = dir.path() / "device";
    opts.assets = make_assets(dir.path(), count);
    std::string error;
    e = app::boot(opts, error);
    if (!e) {
      state.SkipWithError(error.c_str());
      return;
    }
    const int index = e->build_list()->index_of("gameplay");
    gameplay = static_cast<const engine::ParsedBuildList*>(e->build_list())
                   ->scene(static_cast<size_t>(index));
    file = *opts.assets / "scenes" / "gameplay.json";
    empty = engine::parse_scene_text(R"({"name": "empty", "objects": []})", "empty", e->assets());
    engine::log().clear();
  }
};

void check_log(benchmark::State& state) {
  if (!engine::log().lines().empty()) state.SkipWithError(engine::log().lines().front().c_str());
}

// reload 0: over an empty scene (the load alone); 1: over the level scene
// itself, as "next" and "retry" do (the old copy's teardown included).
void BM_LoadLevel(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool reload = state.range(1) != 0;
  LevelWorld w(state, count);
  if (!w.e) return;
  for (auto _ : state) {
    state.PauseTiming();
    if (!reload) w.e->load_scene_now(w.empty);  // the last copy is destroyed outside the timing
    game::AppController::levelNum = count - 1;
    state.ResumeTiming();
    w.e->load_scene_now(w.gameplay);
    w.e->step();
  }
  state.counters["scene_objects"] = static_cast<double>(w.gameplay->object_count);
  check_log(state);
}
BENCHMARK(BM_LoadLevel)
    ->ArgNames({"levels", "reload"})
    ->ArgsProduct({{64, 128, 512}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ParseLevelScene(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  LevelWorld w(state, count);
  if (!w.e) return;
  for (auto _ : state) benchmark::DoNotOptimize(engine::parse_scene(w.file, w.e->assets()));
  state.counters["file_KB"] = static_cast<double>(fs::file_size(w.file)) / 1024.0;
  check_log(state);
}
BENCHMARK(BM_ParseLevelScene)
    ->ArgName("levels")
    ->Arg(64)
    ->Arg(128)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
