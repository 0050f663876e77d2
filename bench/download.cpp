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

extern char** environ;

namespace {

constexpr int kFetches = 50;
constexpr std::size_t kBodyBytes = 100 * 1024;

class LoopbackServer {
 public:
  LoopbackServer() : body_(kBodyBytes, 'x') {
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
    head_ = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            std::to_string(kBodyBytes) + "\r\n\r\n";
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mu_);
    for (auto& t : connections_) t.join();
    close(fd_);
  }
  std::string url(int i) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/file/" + std::to_string(i);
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
      auto end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        in.erase(0, end + 4);
        if (!send_all(c, head_) || !send_all(c, body_)) break;
        continue;
      }
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    close(c);
  }
  static bool send_all(int c, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::string body_, head_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> connections_;
};

LoopbackServer& server() {
  static LoopbackServer s;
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
