// Cost of one log entry as the text it quotes grows: the scan for control
// bytes and the cut at 4 KiB keep it flat past that size (a 16 MiB body
// costs about what a 4 KiB one does), and a plain line is one copy.
// Also one rewrite of a small data file through storage::replace_file
// (write, fsync, rename, fsync of the folder) on the disk under /tmp.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/log.hpp"
#include "platform/storage/data_file.hpp"

namespace {

void BM_LogPlainText(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  engine::Log log;
  for (auto _ : state) {
    log.write(engine::LogLevel::info, text);
    if (log.lines().size() > 1000) log.clear();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogPlainText)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(16 << 20);

// A document with a line break every 64 bytes, as a downloaded config has.
void BM_LogTextWithLineBreaks(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (std::size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
  engine::Log log;
  for (auto _ : state) {
    log.write(engine::LogLevel::info, text);
    if (log.lines().size() > 1000) log.clear();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogTextWithLineBreaks)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(16 << 20);

void BM_ReplaceSmallFile(benchmark::State& state) {
  char tmpl[] = "/tmp/storage-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::filesystem::path file = std::filesystem::path(tmpl) / "leaderboard.json";
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'r');
  for (auto _ : state) engine::storage::replace_file(file, bytes, "bench");
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_ReplaceSmallFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
