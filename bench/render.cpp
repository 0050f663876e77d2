// Frame cost of the desktop renderer on a busy scene (300 sprites, 60 UI
// images, 20 texts at 1280x720): headless with the software painter, in a
// window with the accelerated SDL renderer and with the software painter, and
// the time from opening the window to its first presented frame. Heap
// allocations per frame are counted (C++ and SDL's own) once every texture
// and text is cached.
//
//   ./bench_render                                             headless cases only
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./bench_render     all of them
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "app/boot.hpp"
#include "platform/api.hpp"
#include "platform/core/texture.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/diagnostics.hpp"
#include "platform/desktop/software_frame.hpp"
#include "platform/services/every_service.hpp"
#include "support/temp_dir.hpp"

namespace {

// --- allocation counting ------------------------------------------------------

std::atomic<long> g_cxx_allocs{0};
struct CountSdlAllocations {
  CountSdlAllocations() { engine::count_sdl_allocations(); }
} g_count_sdl;

// --- the scene ------------------------------------------------------------------

std::shared_ptr<engine::Texture> disc_texture(int side, std::uint8_t r, std::uint8_t g,
                                              std::uint8_t b) {
  auto t = engine::Texture::make(side, side);
  const float c = static_cast<float>(side) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      const bool in = dx * dx + dy * dy < c * c;
      std::uint8_t* p =
          &t->rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) *
                   4];
      p[0] = r, p[1] = g, p[2] = b, p[3] = in ? 255 : 0;
    }
  t->touch();
  return t;
}

struct Scene {
  testsupport::TempDir device{"pr-bench-render"};
  std::unique_ptr<engine::Engine> e;
  std::vector<engine::UiText*> texts;

  Scene() {
    app::register_game();
    engine::EngineConfig cfg;
    cfg.assets_root = PR_SOURCE_ASSETS_DIR;
    cfg.device_root = device.path();
    e = app::make_engine(cfg);
    auto& cam = e->create_object("Main Camera");
    cam.tag = "MainCamera";
    cam.set_local_position({0, 0, -10});
    cam.add<engine::Camera>();

    std::shared_ptr<engine::Texture> tex[4] = {
        disc_texture(128, 230, 60, 60), disc_texture(128, 60, 200, 80),
        disc_texture(96, 70, 90, 230), disc_texture(64, 240, 200, 40)};
    for (int i = 0; i < 300; ++i) {
      auto& o = e->create_object("Sprite" + std::to_string(i));
      o.set_local_position({static_cast<float>(i % 20) * 0.9f - 8.5f,
                            static_cast<float>(i / 20) * 0.65f - 4.5f,
                            static_cast<float>(i % 7) * 0.1f});
      auto& r = o.add<engine::SpriteRenderer>();
      const auto& t = tex[i % 4];
      r.sprite = engine::Sprite::create(
          t, {0, 0, static_cast<float>(t->width), static_cast<float>(t->height)}, {0.5f, 0.5f},
          100);
      r.sortingOrder = i % 3;
      if (i % 5 == 0) r.color = {1, 1, 1, 0.7f};
    }
    auto& canvas = e->create_object("Canvas");
    canvas.add<engine::Canvas>().sortingOrder = 1;
    auto ui_tex = disc_texture(64, 250, 250, 250);
    auto ui_sprite = engine::Sprite::create(ui_tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 100);
    for (int i = 0; i < 60; ++i) {
      auto& o = e->create_object("Image" + std::to_string(i), &canvas);
      o.set_anchor({0, 0});
      o.set_local_position(
          {60 + static_cast<float>(i % 15) * 80, 60 + static_cast<float>(i / 15) * 150, 0});
      o.set_rect_size({64, 64});
      auto& img = o.add<engine::UiImage>();
      img.sprite = i % 3 ? ui_sprite : nullptr;  // some plain colour panels too
      img.color = {0.9f, 0.8f, 0.3f, 1};
    }
    for (int i = 0; i < 20; ++i) {
      auto& o = e->create_object("Text" + std::to_string(i), &canvas);
      o.set_anchor({0, 0});
      o.set_local_position(
          {160 + static_cast<float>(i % 4) * 300, 100 + static_cast<float>(i / 4) * 130, 0});
      o.set_rect_size({280, 60});
      auto& t = o.add<engine::UiText>();
      t.set_text("Level " + std::to_string(i + 1) + ": find it!");
      t.fontSize = 28;
      t.color = {0.1f, 0.1f, 0.2f, 1};
      texts.push_back(&t);
    }
    e->step();
  }
  ~Scene() { e.reset(); }
};

void report_allocations(benchmark::State& state, long cxx, long sdl) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["cxx_allocs_per_frame"] = static_cast<double>(cxx) / frames;
  state.counters["sdl_allocs_per_frame"] = static_cast<double>(sdl) / frames;
}

// Times the steady frame: two frames first (uploads and text rasters happen
// there, once), then one render per iteration with its allocations counted.
void render_steady_frames(benchmark::State& state, engine::SoftwareFrame& frame,
                          engine::Engine& e) {
  frame.render(e);
  frame.render(e);
  const long cxx0 = g_cxx_allocs, sdl0 = engine::sdl_allocations();
  for (auto _ : state) frame.render(e);
  report_allocations(state, g_cxx_allocs - cxx0, engine::sdl_allocations() - sdl0);
}

void BM_SoftwareFrame(benchmark::State& state) {
  Scene s;
  engine::SoftwareFrame frame;
  render_steady_frames(state, frame, *s.e);
  state.counters["sprites"] = frame.stats().sprites;
  state.counters["images"] = frame.stats().images;
  state.counters["texts"] = frame.stats().texts;
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond);

// The same frame with every sprite turned by Arg degrees (0: the unturned
// path), so the cost of turned pictures shows against unturned ones.
void BM_SoftwareFrameTurnedSprites(benchmark::State& state) {
  Scene s;
  const float degrees = static_cast<float>(state.range(0));
  for (engine::SceneObject* r : s.e->roots())
    if (r->get<engine::SpriteRenderer>()) r->set_local_rotation(degrees);
  engine::SoftwareFrame frame;
  render_steady_frames(state, frame, *s.e);
  state.counters["sprites"] = frame.stats().sprites;
}
BENCHMARK(BM_SoftwareFrameTurnedSprites)->Arg(0)->Arg(15)->Arg(90)->Unit(benchmark::kMillisecond);

// The same frame under the emulated ad network's banner and a full-screen ad.
void BM_SoftwareFrameAdOnScreen(benchmark::State& state) {
  Scene s;
  auto& ads = s.e->services().ads();
  s.e->services().device().config().ads.load_delay = 0;
  auto banner =
      ads.create_banner("bench-banner", engine::AdSize::SmartBanner, engine::AdPosition::Bottom);
  banner->load(engine::AdRequest());
  auto inter = ads.create_interstitial("bench-interstitial");
  inter->load(engine::AdRequest());
  s.e->run_frames(3);
  inter->show();
  s.e->step();
  engine::SoftwareFrame frame;
  render_steady_frames(state, frame, *s.e);
  state.SetLabel(ads.overlay().full != engine::AdOverlay::Full::None ? "ad on screen" : "no ad!");
}
BENCHMARK(BM_SoftwareFrameAdOnScreen)->Unit(benchmark::kMillisecond);

// A text changing every frame (a running clock): the raster it costs.
void BM_SoftwareFrameOneTextChanging(benchmark::State& state) {
  Scene s;
  engine::SoftwareFrame frame;
  frame.render(*s.e);
  int n = 0;
  for (auto _ : state) {
    s.texts[0]->set_text("Time " + std::to_string(n++));
    frame.render(*s.e);
  }
}
BENCHMARK(BM_SoftwareFrameOneTextChanging)->Unit(benchmark::kMillisecond);

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Draw + present + one engine step of the same scene in a window.
void BM_WindowFrame(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  Scene s;
  engine::DesktopOptions opts;
  opts.sound = false;
  opts.software = state.range(0) == 0;
  std::string error;
  auto desk = engine::Desktop::open(*s.e, opts, error);
  if (!desk) {
    state.SkipWithError(error.c_str());
    return;
  }
  desk->frame(false);
  desk->frame(false);
  const long cxx0 = g_cxx_allocs, sdl0 = engine::sdl_allocations();
  for (auto _ : state) desk->frame(false);
  report_allocations(state, g_cxx_allocs - cxx0, engine::sdl_allocations() - sdl0);
  state.SetLabel(std::string(desk->renderer_name()) +
                 (desk->accelerated() ? " accelerated" : " software"));
}
BENCHMARK(BM_WindowFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// From the start of opening the window to its first presented frame.
void BM_WindowOpenToFirstFrame(benchmark::State& state) {
  if (!have_display()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  Scene s;
  double worst = 0, total = 0, opening = 0;
  for (auto _ : state) {
    engine::DesktopOptions opts;
    opts.sound = false;
    opts.software = state.range(0) == 0;
    std::string error;
    // A window opened right after one closed can find the X server still
    // busy with the old connection; a player's program opens once.
    std::unique_ptr<engine::Desktop> desk;
    auto t0 = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 5 && !desk; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      t0 = std::chrono::steady_clock::now();
      desk = engine::Desktop::open(*s.e, opts, error);
    }
    opening +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!desk) {
      state.SkipWithError(error.c_str());
      return;
    }
    desk->frame(false);
    const double ms = desk->first_present_ms();
    state.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
    total += ms;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = total / n;
  state.counters["open_part_ms"] = opening / n;  // window, renderer, GL context
}
BENCHMARK(BM_WindowOpenToFirstFrame)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Every C++ allocation of the process goes through these. Not inlined, so
// the compiler does not pair a visible malloc with the caller's delete.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++g_cxx_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
