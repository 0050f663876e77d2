// Preference store costs: one write (each its own committed transaction),
// a read from the in-memory copy, save() (checkpoint + fsync) and opening.
// Goals: a write at most 50 us median and 1 ms at the 99th percentile.
// Write percentiles are measured per call and reported as counters (us);
// the database lives on the normal disk under /tmp.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/prefs-bench-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path db() const { return path_ / "prefs.db"; }

 private:
  fs::path path_;
};

// The game's working set: level keys plus its named keys.
std::vector<std::string> game_keys() {
  std::vector<std::string> keys;
  for (int level = 1; level <= 40; ++level) keys.push_back(std::to_string(level));
  for (const char* k : {"coins", "hints", "music", "sound", "Accepted", "stime", "ScreenShot"})
    keys.emplace_back(k);
  return keys;
}

void fill(engine::PrefStore& s, const std::vector<std::string>& keys) {
  for (const auto& k : keys) s.set_int(k, 1);
  s.set_string("InterstitialLink", std::string(120, 'u'));
  s.save();
}

void report_latencies(benchmark::State& state, std::vector<double>& ns) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  auto at = [&](double q) {
    size_t i = std::min(ns.size() - 1, static_cast<size_t>(q * static_cast<double>(ns.size())));
    return ns[i] / 1000.0;
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = ns.back() / 1000.0;
}

template <typename Write>
void write_benchmark(benchmark::State& state, Write write) {
  TempDir dir;
  const auto keys = game_keys();
  engine::PrefStore store(dir.db());
  fill(store, keys);
  std::vector<double> ns;
  ns.reserve(1 << 20);
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    write(store, keys[static_cast<size_t>(i) % keys.size()], i);
    const auto t1 = Clock::now();
    ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    ++i;
  }
  report_latencies(state, ns);
}

void BM_PrefWriteInt(benchmark::State& state) {
  write_benchmark(state,
                  [](engine::PrefStore& s, const std::string& key, int i) { s.set_int(key, i); });
}
BENCHMARK(BM_PrefWriteInt)->Unit(benchmark::kMicrosecond);

void BM_PrefWriteText(benchmark::State& state) {
  // A promotion config link, rewritten with a changing tail.
  std::string link =
      "https://promo.example.invalid/config/interstitial-links?list=" + std::string(60, 'x');
  write_benchmark(state, [&](engine::PrefStore& s, const std::string&, int i) {
    link.back() = static_cast<char>('a' + i % 26);
    s.set_string("InterstitialLink", link);
  });
}
BENCHMARK(BM_PrefWriteText)->Unit(benchmark::kMicrosecond);

void BM_PrefReadCached(benchmark::State& state) {
  TempDir dir;
  const auto keys = game_keys();
  engine::PrefStore store(dir.db());
  fill(store, keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.get_int(keys[i % keys.size()]));
    ++i;
  }
}
BENCHMARK(BM_PrefReadCached);

// A write followed by save(): what the screenshot counter pays per shot.
void BM_PrefWriteAndSave(benchmark::State& state) {
  TempDir dir;
  const auto keys = game_keys();
  engine::PrefStore store(dir.db());
  fill(store, keys);
  int i = 0;
  for (auto _ : state) {
    store.set_int("ScreenShot", ++i);
    store.save();
  }
}
BENCHMARK(BM_PrefWriteAndSave)->Unit(benchmark::kMicrosecond);

// Opening a store of the game's size: open, schema and integrity check, load.
void BM_PrefOpen(benchmark::State& state) {
  TempDir dir;
  {
    engine::PrefStore store(dir.db());
    fill(store, game_keys());
  }
  for (auto _ : state) {
    engine::PrefStore store(dir.db());
    benchmark::DoNotOptimize(store.get_int("coins"));
  }
}
BENCHMARK(BM_PrefOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
