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
// part) and a fresh curl handle per iteration.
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
#include "platform/api.hpp"
#include "platform/image/decode.hpp"
#include "platform/image/texture.hpp"
#include "platform/net/download.hpp"
#include "platform/scene/scene_file.hpp"
#include "promotion/cross_promotion.hpp"
#include "promotion/get_splash_link.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kApps = 10;

// A keep-alive HTTP/1.1 responder on 127.0.0.1 serving fixed bodies by path.
class LoopbackServer {
 public:
  LoopbackServer() {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 64);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mu_);
    for (auto& t : connections_) t.join();
    close(fd_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void add(const std::string& path, std::string body) {
    std::lock_guard lock(mu_);
    replies_[path] =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      int one = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mu_);
      connections_.emplace_back([this, c] { serve(c); });
    }
  }
  void serve(int c) {
    std::string in;
    char buf[4096];
    while (!stop_) {
      const auto end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        const auto sp1 = in.find(' ');
        const auto sp2 = in.find(' ', sp1 + 1);
        const std::string path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        in.erase(0, end + 4);
        std::string reply;
        {
          std::lock_guard lock(mu_);
          auto it = replies_.find(path);
          reply = it != replies_.end() ? it->second
                                       : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        if (!send_all(c, reply)) break;
        continue;
      }
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    close(c);
  }
  static bool send_all(int c, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      const ssize_t n = send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> connections_;
  std::map<std::string, std::string> replies_;
};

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
  const nlohmann::json scene = {
      {"name", "bench"},
      {"objects",
       {{{"name", "Promo"},
         {"components", {{{"type", "CrossPromotion"}}}},
         {"children",
          {{{"name", "Slot"}},
           {{"name", "Banner"}},
           {{"name", "Picture"}, {"active", false}, {"components", {{{"type", "Image"}}}}}}}},
        {{"name", "Fetcher"},
         {"components",
          {{{"type", "GetSplashLink"}, {"mainPlistUrl", cat.server.url("/root.plist")}}}}}}}};
  std::uint64_t worst_idle = 0;
  std::uint64_t frames = 0;
  double waiting = 0, decoding = 0;
  for (auto _ : state) {
    engine::Registry::instance().reset_statics();
    engine::EngineConfig cfg;
    cfg.assets_root = PR_SOURCE_ASSETS_DIR;
    cfg.device_root = device;
    engine::Engine e(cfg);
    auto proto = engine::parse_scene_text(scene.dump(), "bench", e.assets());
    IdleTrace trace;
    game::GetSplashLink::trace = &trace;
    const std::uint64_t first_frame = e.time().frameCount;
    const auto t0 = std::chrono::steady_clock::now();
    e.load_scene_now(proto);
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

// Argument 1: the bundled pictures; 0: small pictures.
BENCHMARK(BM_PromoChain_23Addresses)
    ->Arg(1)
    ->Arg(0)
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
          times_.find(std::string("BM_PromoChain_23Addresses/") + arg + "/manual_time");
      const auto curl =
          times_.find(std::string("BM_Curl_23AddressesSequential/") + arg + "/manual_time");
      const auto alone =
          times_.find(std::string("BM_Downloader_23AddressesSequential/") + arg + "/manual_time");
      if (chain != times_.end() && curl != times_.end())
        std::printf("summary (%s pictures): chain %.2fx the time of libcurl alone (goal <= 1.3x)",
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
