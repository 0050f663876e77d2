// One frame of the level scene with 30 levels loaded and one of them shown.
// Goal: at most 20 us per frame and no heap allocation in a steady frame.
//
// The scene is the level fixture (tests/fixtures/level) with its seven
// levels repeated to 30 under the container. Each case shows one kind of
// level after a warm-up (questions typed, countdown over) and steps the
// engine: idle, a held drag item, a held tool wiping a cavity, a held drip
// and a panning camera. The "allocs" counter is the number of global
// operator new calls per frame, counted only inside Engine::step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/scene/scene_file.hpp"
#include "state/app_state.hpp"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};

// Out of line so the compiler does not pair the inlined malloc and free
// with new and delete expressions and warn about a mismatch.
[[gnu::noinline]] void* raw_alloc(std::size_t n) { return std::malloc(n ? n : 1); }
[[gnu::noinline]] void raw_free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = raw_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { raw_free(p); }
void operator delete[](void* p) noexcept { raw_free(p); }
void operator delete(void* p, std::size_t) noexcept { raw_free(p); }
void operator delete[](void* p, std::size_t) noexcept { raw_free(p); }

namespace {

namespace fs = std::filesystem;
using engine::TouchPhase;
using engine::Vec2;

constexpr int kLevels = 30;
constexpr int kFixtureLevels = 7;  // Tap, Number, Word, Drag, Tools, Drip, Wide

fs::path fixture_dir() {
  return fs::path(PR_SOURCE_ASSETS_DIR) / ".." / "tests" / "fixtures" / "level";
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/gameplay-bench-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Rewrites every "/Levels/<from>/" path inside a level node to its copy.
void rename_paths(nlohmann::json& j, const std::string& from, const std::string& to) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    const std::string old_prefix = "/Levels/" + from + "/";
    if (s.rfind(old_prefix, 0) == 0) j = "/Levels/" + to + "/" + s.substr(old_prefix.size());
  } else if (j.is_array() || j.is_object()) {
    for (auto& v : j) rename_paths(v, from, to);
  }
}

// The fixture scene with the levels container holding kLevels level nodes:
// the fixture's seven in order, then copies of them named "<kind>_<n>".
std::string thirty_level_scene() {
  std::ifstream in(fixture_dir() / "scenes" / "gameplay.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  nlohmann::json& levels = scene["objects"][0]["children"];
  const nlohmann::json originals = levels;
  for (int i = kFixtureLevels; i < kLevels; ++i) {
    nlohmann::json copy = originals[static_cast<size_t>(i % kFixtureLevels)];
    const std::string from = copy["name"].get<std::string>();
    const std::string to = from + "_" + std::to_string(i);
    copy["name"] = to;
    rename_paths(copy, from, to);
    levels.push_back(std::move(copy));
  }
  return scene.dump();
}

struct Game {
  TempDir phone;
  std::unique_ptr<engine::Engine> engine;

  explicit Game(int level) {
    app::register_game();
    engine::Registry::instance().reset_statics();
    game::AppController::levelNum = level;
    app::Options o;
    o.assets = fixture_dir();
    o.device_root = phone.path();
    o.width = 1024;
    o.height = 512;
    o.size_given = true;
    std::string error;
    engine = app::boot(o, error);
    if (!engine) {
      std::fprintf(stderr, "boot failed: %s\n", error.c_str());
      std::abort();
    }
    engine->load_scene_now(
        engine::parse_scene_text(thirty_level_scene(), "gameplay-30", engine->assets()));
    engine->run_frames(120);  // questions typed, countdown ended, partners found
  }
  Vec2 px(Vec2 world) { return engine->main_camera()->world_to_screen(engine::Vec3(world)).xy(); }
  // Finger 0 down at `from` and moved to `to`; it then stays there.
  void hold(Vec2 from, Vec2 to) {
    engine->input().set_finger(0, TouchPhase::Began, px(from));
    engine->step();
    engine->input().set_finger(0, TouchPhase::Moved, px(to));
    engine->step();
  }
};

// `ready` says whether the set-up took hold (the item follows, the tool
// wipes...), so that a broken scene does not pass as a fast one.
void run_frames(benchmark::State& state, Game& g, bool (*ready)(Game&)) {
  g.engine->run_frames(10);  // settle what the set-up started
  if (!ready(g)) {
    state.SkipWithError("the set-up did not take hold");
    return;
  }
  long allocs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    g_allocs = 0;
    g_counting = true;
    g.engine->step();
    g_counting = false;
    allocs += g_allocs;
    ++frames;
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
  state.counters["routines"] = static_cast<double>(g.engine->running_routines());
  if (allocs != 0) state.SkipWithError("a steady frame allocated");
}

engine::SceneObject& at(Game& g, const char* path) {
  engine::SceneObject* o = g.engine->find_path(path);
  if (!o) std::abort();
  return *o;
}

void BM_IdleTapLevel(benchmark::State& state) {
  Game g(0);
  run_frames(state, g, [](Game& g) { return at(g, "/Levels/Tap").active_in_hierarchy(); });
}
BENCHMARK(BM_IdleTapLevel);

void BM_HeldDragItem(benchmark::State& state) {
  Game g(3);
  g.hold({-4, 0}, {0, 1});  // the star, held away from its place
  run_frames(state, g, [](Game& g) {
    return at(g, "/Levels/Drag/Star").position() == engine::Vec3(0, 1, 0);
  });
}
BENCHMARK(BM_HeldDragItem);

void BM_HeldToolWiping(benchmark::State& state) {
  Game g(4);
  g.hold({-5, 2}, {0, 2});  // the sponge, held over a cavity
  run_frames(state, g, [](Game& g) {
    return at(g, "/Levels/Tools/DirtA").get<engine::SpriteRenderer>()->color.a < 0.9f;
  });
}
BENCHMARK(BM_HeldToolWiping);

void BM_HeldDrip(benchmark::State& state) {
  Game g(5);
  g.hold({-4, 0}, {0, -2});
  run_frames(state, g, [](Game& g) { return at(g, "/Levels/Drip/Drop").position().x == 0; });
}
BENCHMARK(BM_HeldDrip);

void BM_PanningCamera(benchmark::State& state) {
  Game g(6);
  g.engine->input().set_finger(0, TouchPhase::Began, {512, 256});
  g.engine->step();
  g.engine->input().set_finger(0, TouchPhase::Moved, {511, 256});  // a slow pan: the range lasts
  g.engine->step();
  run_frames(state, g, [](Game& g) { return at(g, "/Levels/Wide/LevelCamera").position().x > 0; });
}
BENCHMARK(BM_PanningCamera);

}  // namespace

BENCHMARK_MAIN();
