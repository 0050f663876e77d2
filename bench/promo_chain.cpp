// The whole promotion fetch chain (root, more-games and interstitial
// configs, 10 icons and 10 interstitial pictures: 23 addresses) from a
// loopback server, against libcurl fetching the same 23 addresses one after
// another, side by side in one run. Goal: the chain within 1.3x, and no
// more than one frame without a download in flight between two downloads.
//
// The chain's time runs from the scene load that wakes the fetcher to the
// end of the interstitial walk, frames stepped back to back; it includes
// reading the configs, the preference writes and decoding the 20 pictures
// (the bundled catalogue's 128x128 icons and 640x360 pictures). Each side
// starts with no open connection: a fresh engine (made outside the timed
// part) and a fresh curl handle per iteration. The sides are compared on a
// shared machine, so run them interleaved:
//   bench_promo_chain --benchmark_filter=Sequential --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/boot.hpp"
#include "app/promo_check.hpp"
#include "loopback_server.hpp"
#include "platform/api.hpp"
#include "platform/core/texture.hpp"
#include "platform/image/decode.hpp"
#include "platform/net/download.hpp"
#include "platform/scene/scene_file.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"

namespace {

namespace fs = std::filesystem;
using benchsupport::LoopbackServer;
constexpr int kApps = 10;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string plist(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [k, v] : entries) s += "\t<key>" + k + "</key>\n\t<string>" + v + "</string>\n";
  return s + "</dict>\n</plist>\n";
}

// A flat-coloured PNG of w x h pixels, written by the engine's own encoder.
std::string small_png(int w, int h, int seed) {
  auto t = engine::Texture::make(w, h);
  for (std::size_t i = 0; i < t->rgba.size(); ++i)
    t->rgba[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xff);
  const fs::path f =
      fs::temp_directory_path() / ("pr-bench-small-" + std::to_string(getpid()) + ".png");
  engine::write_png(f, *t);
  std::string bytes = read_file(f);
  fs::remove(f);
  return bytes;
}

// The catalogue on the server, and the 23 addresses in the chain's order.
// Full: the bundled pictures (128x128 icons, 640x360 and 360x640 pictures);
// small: 32x32 icons and 64x36 pictures, so that decoding costs next to nothing.
struct Catalogue {
  LoopbackServer server;
  std::vector<std::string> order;
  explicit Catalogue(bool full) {
    const fs::path promo = fs::path(PR_SOURCE_ASSETS_DIR) / "promo";
    const char* apps[] = {"bubblemath", "shapezoo", "coloursplash"};
    server.add("/root.plist", plist({{"InterstitialLinks", server.url("/inter.plist")},
                                     {"IconLinks", server.url("/more.plist")}}));
    std::vector<std::pair<std::string, std::string>> more{{"NumberOfGames", std::to_string(kApps)}};
    std::vector<std::pair<std::string, std::string>> inter{
        {"IntCrossPromoFirst", "true"},
        {"Repeat", "true"},
        {"NumberOfGames", std::to_string(kApps)}};
    std::vector<std::string> icons, pictures;
    for (int i = 0; i < kApps; ++i) {
      const std::string n = std::to_string(i);
      const std::string app = apps[i % 3];
      server.add("/icon" + n + ".png",
                 full ? read_file(promo / (app + "_icon.png")) : small_png(32, 32, i));
      server.add("/land" + n + ".png",
                 full ? read_file(promo / (app + "_land.png")) : small_png(64, 36, i));
      server.add("/port" + n + ".png",
                 full ? read_file(promo / (app + "_port.png")) : small_png(36, 64, i));
      more.push_back({"Game" + n, "com.qelt.bench" + n});
      more.push_back({"IconImage" + n, server.url("/icon" + n + ".png")});
      inter.push_back({"Game" + n, "com.qelt.bench" + n});
      inter.push_back({"PortIntImage" + n, server.url("/port" + n + ".png")});
      inter.push_back({"landIntImage" + n, server.url("/land" + n + ".png")});
      icons.push_back(server.url("/icon" + n + ".png"));
      pictures.push_back(server.url("/land" + n + ".png"));
    }
    server.add("/more.plist", plist(more));
    server.add("/inter.plist", plist(inter));
    order = {server.url("/root.plist"), server.url("/more.plist")};
    order.insert(order.end(), icons.begin(), icons.end());
    order.push_back(server.url("/inter.plist"));
    order.insert(order.end(), pictures.begin(), pictures.end());
  }
};

Catalogue& catalogue(bool full) {
  static Catalogue f(true), s(false);
  return full ? f : s;
}

// Frames without a download in flight: from the frame a download is taken
// up to the frame the next one starts.
struct IdleTrace : game::PromoTrace {
  using clock = std::chrono::steady_clock;
  clock::time_point started_at, finished_at;
  double waiting_s = 0;   // request made until its frame took the result
  double decoding_s = 0;  // picture decoding
  std::uint64_t finished_frame = 0;
  bool have_finished = false;
  std::uint64_t max_idle = 0;
  int downloads = 0;
  bool ended = false, complete = false;
  void download_started(game::PromoStep, const std::string&) override {
    started_at = clock::now();
    ++downloads;
    if (have_finished) max_idle = std::max(max_idle, engine::time().frameCount - finished_frame);
  }
  void download_finished(game::PromoStep, const engine::Download&) override {
    finished_at = clock::now();
    waiting_s += std::chrono::duration<double>(finished_at - started_at).count();
    finished_frame = engine::time().frameCount;
    have_finished = true;
  }
  void picture(game::PromoStep, int, const std::string&, bool, int, int) override {
    decoding_s += std::chrono::duration<double>(clock::now() - finished_at).count();
  }
  void chain_ended(bool c, const std::string&) override { ended = true, complete = c; }
};

void BM_PromoChain_23Addresses(benchmark::State& state) {
  app::register_game();
  Catalogue& cat = catalogue(state.range(0) != 0);
  const fs::path device =
      fs::temp_directory_path() / ("pr-bench-chain-" + std::to_string(getpid()));
  fs::remove_all(device);
  fs::create_directories(device);
  const nlohmann::json scene = app::promo_scene("bench", cat.server.url("/root.plist"));
  std::uint64_t worst_idle = 0;
  std::uint64_t frames = 0;
  double waiting = 0, decoding = 0;
  for (auto _ : state) {
    engine::Registry::instance().reset_statics();
    engine::EngineConfig cfg;
    cfg.assets_root = PR_SOURCE_ASSETS_DIR;
    cfg.device_root = device;
    auto engine_owner = app::make_engine(cfg);
    engine::Engine& e = *engine_owner;
    // Argument 2: the headless driver's settled network (each download is
    // reported in the frame after it started); 0: frames run free.
    e.services().downloads().set_settled(state.range(1) != 0);
    auto parsed = engine::parse_scene_text(scene.dump(), "bench", e.assets());
    IdleTrace trace;
    game::GetSplashLink::trace = &trace;
    const std::uint64_t first_frame = e.time().frameCount;
    const auto t0 = std::chrono::steady_clock::now();
    e.load_scene_now(parsed);
    // Frames back to back; the yield lets the download worker run on a busy machine.
    while (!trace.ended) {
      e.step();
      std::this_thread::yield();
    }
    const auto t1 = std::chrono::steady_clock::now();
    game::GetSplashLink::trace = nullptr;
    if (!trace.complete || trace.downloads != 23 ||
        game::CrossPromotion::interstitalLinks.size() != kApps) {
      state.SkipWithError("the chain did not complete");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    worst_idle = std::max(worst_idle, trace.max_idle);
    frames += e.time().frameCount - first_frame;
    waiting += trace.waiting_s;
    decoding += trace.decoding_s;
  }
  state.counters["max_idle_frames"] = static_cast<double>(worst_idle);
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["wait_ms"] = benchmark::Counter(waiting * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["decode_ms"] =
      benchmark::Counter(decoding * 1e3, benchmark::Counter::kAvgIterations);
  fs::remove_all(device);
}

std::size_t to_string_sink(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

void BM_Curl_23AddressesSequential(benchmark::State& state) {
  Catalogue& cat = catalogue(state.range(0) != 0);
  std::string body;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, to_string_sink);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    for (const auto& url : cat.order) {
      body.clear();
      curl_easy_setopt(h, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(h) != CURLE_OK || body.empty()) {
        state.SkipWithError("curl failed");
        break;
      }
    }
    curl_easy_cleanup(h);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

// For reference: the engine's downloader alone on the same 23 addresses,
// one after another (a fresh downloader per iteration). The chain's own
// share is its time less this one and the decoding.
void BM_Downloader_23AddressesSequential(benchmark::State& state) {
  Catalogue& cat = catalogue(state.range(0) != 0);
  for (auto _ : state) {
    engine::Downloader dl(PR_SOURCE_ASSETS_DIR);
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& url : cat.order) {
      auto d = dl.get(url);
      if (!dl.wait_idle_for_tests(std::chrono::seconds(10)) || !d->error().empty()) {
        state.SkipWithError("download failed");
        return;
      }
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

// First argument 1: the bundled pictures; 0: small pictures. The chain's second
// argument: 1 the settled network of headless runs, 0 free-running frames.
BENCHMARK(BM_PromoChain_23Addresses)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_23AddressesSequential)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Downloader_23AddressesSequential)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* arg : {"1", "0"}) {
      const auto chain =
          times_.find(std::string("BM_PromoChain_23Addresses/") + arg + "/1/manual_time");
      const auto curl =
          times_.find(std::string("BM_Curl_23AddressesSequential/") + arg + "/manual_time");
      const auto alone =
          times_.find(std::string("BM_Downloader_23AddressesSequential/") + arg + "/manual_time");
      if (chain != times_.end() && curl != times_.end())
        std::printf(
            "summary (%s pictures, settled): chain %.2fx the time of libcurl alone (goal <= 1.3x)",
            *arg == '1' ? "bundled" : "small", chain->second / curl->second);
      if (chain != times_.end() && alone != times_.end())
        std::printf(", %.2fx the engine's downloader alone", chain->second / alone->second);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
