// 50 sequential 100 KB GETs from a loopback server: the engine's Downloader
// against the curl command-line tool fetching the same 50 addresses in one
// process, side by side in one run. Goal: the Downloader within 1.3x.
//
// The server is a minimal keep-alive HTTP/1.1 responder on 127.0.0.1 (one
// thread per connection, a fixed body), so the figures are the clients'.
#include "platform/net/download.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"

extern char** environ;

namespace {

constexpr int kFetches = 50;
constexpr std::size_t kBodyBytes = 100 * 1024;

// The 50 files of 100 KB, served from one keep-alive peer.
class FileServer {
 public:
  FileServer() {
    const std::string body(kBodyBytes, 'x');
    for (int i = 0; i < kFetches; ++i) server_.add(path(i), body);
  }
  std::string url(int i) const { return server_.url(path(i)); }

 private:
  static std::string path(int i) { return "/file/" + std::to_string(i); }
  benchsupport::LoopbackServer server_;
};

FileServer& server() {
  static FileServer s;
  return s;
}

// One Downloader per iteration, as one curl process per iteration: both
// start with no open connection.
void BM_Downloader_50Sequential100KB(benchmark::State& state) {
  for (auto _ : state) {
    engine::Downloader dl(std::filesystem::temp_directory_path());
    for (int i = 0; i < kFetches; ++i) {
      auto d = dl.get(server().url(i));
      if (!dl.wait_idle_for_tests(std::chrono::seconds(10)) || !d->error().empty() ||
          d->bytes().size() != kBodyBytes) {
        state.SkipWithError(("download failed: " + d->error()).c_str());
        return;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * kFetches * static_cast<int64_t>(kBodyBytes));
  state.SetItemsProcessed(state.iterations() * kFetches);
}

// state.range(0) fetches in one curl process; with 1 it shows what the
// process start alone costs.
void BM_CurlTool_Sequential100KB(benchmark::State& state) {
  const auto fetches = static_cast<int>(state.range(0));
  std::vector<std::string> args = {"curl", "-s", "--fail"};
  for (int i = 0; i < fetches; ++i) {
    args.push_back("-o");
    args.push_back("/dev/null");
    args.push_back(server().url(i));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl not found (apt-get install curl)");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * fetches * static_cast<int64_t>(kBodyBytes));
  state.SetItemsProcessed(state.iterations() * fetches);
}

// For comparison: the same 50 with one Downloader kept across iterations
// (connections stay open, no thread start), and all 50 in flight at once.
void BM_Downloader_50Sequential100KB_Warm(benchmark::State& state) {
  engine::Downloader dl(std::filesystem::temp_directory_path());
  for (auto _ : state) {
    for (int i = 0; i < kFetches; ++i) {
      auto d = dl.get(server().url(i));
      if (!dl.wait_idle_for_tests(std::chrono::seconds(10)) || !d->error().empty()) {
        state.SkipWithError("download failed");
        return;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * kFetches * static_cast<int64_t>(kBodyBytes));
}

void BM_Downloader_50Parallel100KB(benchmark::State& state) {
  std::vector<std::shared_ptr<engine::Download>> all;
  for (auto _ : state) {
    engine::Downloader dl(std::filesystem::temp_directory_path());
    all.clear();
    for (int i = 0; i < kFetches; ++i) all.push_back(dl.get(server().url(i)));
    if (!dl.wait_idle_for_tests(std::chrono::seconds(10))) {
      state.SkipWithError("downloads did not finish");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFetches * static_cast<int64_t>(kBodyBytes));
}

BENCHMARK(BM_Downloader_50Sequential100KB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlTool_Sequential100KB)
    ->Arg(kFetches)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Downloader_50Sequential100KB_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Downloader_50Parallel100KB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
