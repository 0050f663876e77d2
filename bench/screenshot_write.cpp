// Writing a screenshot: write_png of a level frame (1280x720, the shipped
// level picture of docs/screenshots) into a file, against libpng's own
// one-pass png_image_write_to_memory with the fast flag on the same pixels,
// into a buffer made once (goal: within 1.2x; write_png also writes the file
// through the storage layer's careful replace, fsync included). The ratios
// are printed as counters of the write_png case: `x_anchor` of the wall-clock
// time, `x_anchor_cpu` of the CPU time (the fsync waits for the disk).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/image/decode.hpp"

namespace {

const engine::Texture& level_frame() {
  static const engine::Texture frame = [] {
    std::ifstream in(std::filesystem::path(PR_SOURCE_DIR) / "docs/screenshots/level.png",
                     std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    engine::Texture t;
    if (!engine::decode_image(bytes, t, "level.png")) std::abort();
    return t;
  }();
  return frame;
}

struct Clocks {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = cpu_ms();
  static double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
  // {wall, cpu} milliseconds per iteration since construction.
  std::pair<double, double> per(benchmark::IterationCount n) const {
    const double d = static_cast<double>(n);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall)
                    .count() /
                d,
            (cpu_ms() - cpu) / d};
  }
};

std::pair<double, double> g_anchor{0, 0};

void BM_LibpngOnePassFast(benchmark::State& state) {
  const engine::Texture& t = level_frame();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(t.width);
  image.height = static_cast<png_uint_32>(t.height);
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  const png_alloc_size_t room = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::unique_ptr<char[]> out(new char[room]);
  Clocks clocks;
  for (auto _ : state) {
    png_alloc_size_t size = room;
    if (!png_image_write_to_memory(&image, out.get(), &size, 0, t.rgba.data(), 0, nullptr))
      state.SkipWithError(image.message);
    benchmark::DoNotOptimize(size);
    state.counters["bytes"] = static_cast<double>(size);
  }
  g_anchor = clocks.per(state.iterations());
}
BENCHMARK(BM_LibpngOnePassFast)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
  const engine::Texture& t = level_frame();
  const auto file = std::filesystem::temp_directory_path() /
                    ("pr-bench-shot-" + std::to_string(getpid()) + ".png");
  Clocks clocks;
  for (auto _ : state) {
    if (!engine::write_png(file, t)) state.SkipWithError("write_png failed");
  }
  const auto [wall, cpu] = clocks.per(state.iterations());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  if (g_anchor.first > 0) {
    state.counters["x_anchor"] = wall / g_anchor.first;
    state.counters["x_anchor_cpu"] = cpu / g_anchor.second;
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
