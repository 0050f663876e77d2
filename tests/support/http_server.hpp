#pragma once
// Loopback HTTP peers for the download tests: a cpp-httplib server with
// routes that misbehave on purpose, and a raw TCP peer that resets the
// connection in the middle of a body. Both bind 127.0.0.1 on a port the
// kernel picks and stop in their destructors without waiting for clients.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

// n bytes of a fixed pseudo-random sequence, so a test can check every byte.
std::vector<std::uint8_t> pattern_bytes(std::size_t n);

// A loopback port with nothing listening on it (bound once, then released).
int unused_port();

// Routes (N is a decimal number):
//   /bytes/N           200, N pattern bytes with a Content-Length
//   /chunked/N         200, N pattern bytes, chunked (no length)
//   /status/N          status N, body "status N"
//   /redirect-loop     302 to itself
//   /redirect-chain/N  302 to /redirect-chain/N-1; /redirect-chain/0 is 200 "arrived"
//   /redirect?to=URL   302 to URL
//   /stall             sends nothing until the server stops
//   /trickle           200, one byte every 100 ms until the client goes away
//   /hold              200 "released" once release_held() is called
//   /static/NAME       what serve("NAME", ...) registered, else 404
class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;  // path starts with '/'
  void serve(const std::string& name, std::string body, std::string content_type);
  void release_held();

 private:
  // Sleeps up to `ms` or until the server stops; false once it is stopping.
  bool nap(int ms);
  bool wait_released();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> loop_ended_{false};  // the accept loop has returned
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;                                              // guarded by mu_
  bool released_ = false;                                              // guarded by mu_
  std::map<std::string, std::pair<std::string, std::string>> static_;  // guarded by mu_
};

// A raw TCP peer for what cpp-httplib will not do on purpose: it answers
// every request with a fixed reply and then closes the connection, either
// normally (FIN) or with a reset (RST).
class RawPeer {
 public:
  enum class End { close, reset };
  RawPeer(std::string reply, End end);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  std::string url() const;

  // 200 with `sent` pattern bytes of a body announced as `announced`, then a reset.
  static std::unique_ptr<RawPeer> reset_mid_body(std::size_t announced, std::size_t sent);
  // 200 with n pattern bytes, no length: the close ends the body.
  static std::unique_ptr<RawPeer> unsized_body(std::size_t n);

 private:
  void run();
  std::string reply_;
  End end_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testsupport
