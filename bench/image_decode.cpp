// Decoding a 1024x1024 RGBA PNG: decode_image against libpng's plain
// row-by-row read loop on the same bytes (goal: within 1.5x), and against
// the pngtopnm tool on the same file (process start included) when it is
// installed. A 1024x1024 JPEG is timed too, for reference.
#include <benchmark/benchmark.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/image/decode.hpp"

extern char** environ;

namespace {

constexpr int kSide = 1024;

// Sprite-like content: smooth gradients, hard-edged shapes, soft alpha and a
// little noise, so the file compresses as a real game picture does (not to
// nothing, not incompressible).
std::shared_ptr<engine::Texture> picture() {
  auto t = engine::Texture::make(kSide, kSide);
  // A fixed seed gives the same picture on each call, so the PNG and the JPEG are made from the
  // same pixels and runs can be compared.
  std::uint32_t noise = 1;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      noise = noise * 1103515245u + 12345u;
      auto* p = &t->rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
      bool disc = (x - 512) * (x - 512) + (y - 400) * (y - 400) < 300 * 300;
      p[0] = static_cast<std::uint8_t>(disc ? 240 : x / 4);
      p[1] = static_cast<std::uint8_t>(disc ? 200 : y / 4);
      // Bit 6 of x ^ y makes a checkerboard of 64-pixel squares: at (64, 0) it is set and blue is
      // 90, at (64, 64) it is clear and blue is 30 to 37. The noise comes from the top bits
      // because the low bits of such a generator repeat after short periods.
      p[2] = static_cast<std::uint8_t>(((x ^ y) & 64) ? 90 : 30 + ((noise >> 28) & 7));
      p[3] = static_cast<std::uint8_t>(disc ? 255 : 128 + (x + y) / 16);
    }
  }
  return t;
}

struct Fixture {
  std::filesystem::path png_path;
  std::vector<std::uint8_t> png, jpeg;
  Fixture() {
    // The process id keeps two benchmark processes running at once from overwriting each other's
    // file.
    png_path =
        std::filesystem::temp_directory_path() / ("pr-bench-" + std::to_string(getpid()) + ".png");
    if (!engine::write_png(png_path, *picture())) std::abort();
    std::ifstream in(png_path, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
    jpeg = make_jpeg();
  }
  ~Fixture() { std::filesystem::remove(png_path); }

  static std::vector<std::uint8_t> make_jpeg() {
    auto t = picture();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The library's standard error handler ends the process on a fatal error, so no setjmp is
    // needed here. It has to be in place before jpeg_create_compress, which can already report
    // errors.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the output itself and may move it as it
    // grows. buf and size are therefore read only after jpeg_finish_compress, and the buffer is
    // released with free.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    // Picks its settings from in_color_space, so the input format must be set first; the quality
    // is then applied over these defaults.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = &t->rgba[static_cast<std::size_t>(c.next_scanline) * kSide * 4];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
  }
};

// Built on the first call and then shared by the benchmarks; normal process exit destroys it and
// removes the PNG.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DecodeImage_Png1024(benchmark::State& state) {
  const auto& bytes = fixture().png;
  engine::Texture t;
  for (auto _ : state) {
    if (!engine::decode_image(bytes, t, "bench")) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(t.rgba.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
}

// The reference: libpng's documented read sequence, one row at a time into
// one RGBA buffer, reading from memory. Only setjmp-safe locals.
struct MemReader {
  const std::uint8_t* p;
  std::size_t left;
  std::uint8_t* out;
};

// libpng takes a normal return to mean that all n bytes arrived, so a short buffer must go through
// png_error, which jumps back to the setjmp in libpng_loop and doesn't return.
void read_mem(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (n > r->left) png_error(png, "short");
  std::memcpy(out, r->p, n);
  r->p += n;
  r->left -= n;
}

bool libpng_loop(const std::vector<std::uint8_t>& bytes, std::uint8_t* out) {
  MemReader r{bytes.data(), bytes.size(), out};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Gives 0 at first and non-zero when png_error jumps back here. png and info are assigned before
  // this point and not changed between it and the jump, so their values are still defined when
  // they are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &r, read_mem);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  png_read_update_info(png, info);
  // No transformations are requested, so rows arrive as stored: w * 4 is the right stride only for
  // 8-bit RGBA, and the single pass fits only a file without interlacing. out must hold w * h * 4
  // bytes.
  for (png_uint_32 y = 0; y < h; ++y)
    png_read_row(png, r.out + static_cast<std::size_t>(y) * w * 4, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void BM_LibpngReadLoop_Png1024(benchmark::State& state) {
  const auto& bytes = fixture().png;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    if (!libpng_loop(bytes, out.data())) state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// From the file, to compare with the tool below on equal terms.
void BM_LoadTextureFile_Png1024(benchmark::State& state) {
  for (auto _ : state) {
    auto t = engine::load_texture_file(fixture().png_path);
    if (!t) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(t.get());
  }
}

void BM_PngtopnmTool_Png1024(benchmark::State& state) {
  std::string path = fixture().png_path.string();
  char prog[] = "pngtopnm";
  char* argv[] = {prog, path.data(), nullptr};
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, &io, nullptr, argv, environ) != 0) {
      state.SkipWithError("pngtopnm not found (apt-get install netpbm)");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // posix_spawnp may succeed even when the program can't be executed; the child then exits with
    // 127, so a missing tool can show up here too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pngtopnm failed (not installed?)");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&io);
}

void BM_DecodeImage_Jpeg1024(benchmark::State& state) {
  const auto& bytes = fixture().jpeg;
  engine::Texture t;
  for (auto _ : state) {
    if (!engine::decode_image(bytes, t, "bench")) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(t.rgba.data());
  }
  state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
}

BENCHMARK(BM_DecodeImage_Png1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadLoop_Png1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureFile_Png1024)->Unit(benchmark::kMillisecond);
// The decoding happens in a child process, whose CPU time isn't counted for this one, so wall time
// has to drive the iteration count.
BENCHMARK(BM_PngtopnmTool_Png1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeImage_Jpeg1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
