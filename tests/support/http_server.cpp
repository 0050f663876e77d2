/*
 * Runs two kinds of local HTTP peer inside the test process, each with its own thread. HttpServer
 * registers its routes, binds, then starts the accept loop; handlers that must wait do so in nap()
 * or wait_released(), which share mu_ and cv_ with the destructor and release_held(). RawPeer
 * writes a prepared reply over a plain socket, which gives it control over how the connection
 * ends. Generated bodies come from pattern_bytes(), which a test can call itself for the expected
 * data.
 */
#include "support/http_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace testsupport {

// The seed is the same on every call, so a short result is a prefix of a longer one and a partial
// download can be compared with the start of the full pattern.
std::vector<std::uint8_t> pattern_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  std::uint32_t x = 0x12345678u;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly (the lowest one just alternates), so the top
    // byte is used.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

namespace {

// Port 0 leaves the choice to the kernel; bound_port() reads the result back.
sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int bound_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

std::string body_of(std::size_t n) {
  auto bytes = pattern_bytes(n);
  return std::string(bytes.begin(), bytes.end());
}

// The route patterns capture digits, so stoul finds a number, but it throws on one too large for
// unsigned long.
std::size_t number_in(const httplib::Request& req) { return std::stoul(req.matches[1].str()); }

}  // namespace

int unused_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int port = bound_port(fd);
  close(fd);
  return port;
}

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {
  // A client that hangs up mid-body must not kill the test process.
  std::signal(SIGPIPE, SIG_IGN);
  auto& s = *server_;
  s.set_keep_alive_max_count(1000);

  s.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(body_of(number_in(req)), "application/octet-stream");
  });
  s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The provider runs after this handler has returned, so it shares ownership of the body.
    auto body = std::make_shared<std::string>(body_of(number_in(req)));
    res.set_chunked_content_provider(
        "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          // offset counts the body bytes already sent: 40000 bytes leave as 16384, 16384 and 7232,
          // and the call at offset 40000 ends the body.
          std::size_t n = std::min<std::size_t>(16384, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
  });
  s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = static_cast<int>(number_in(req));
    res.set_content("status " + std::to_string(res.status), "text/plain");
  });
  s.Get("/redirect-loop", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/redirect-loop");
  });
  s.Get(R"(/redirect-chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // /redirect-chain/2 redirects twice, to 1 and then to 0, before the 200.
    std::size_t n = number_in(req);
    if (n == 0)
      res.set_content("arrived", "text/plain");
    else
      res.set_redirect("/redirect-chain/" + std::to_string(n - 1));
  });
  s.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(req.get_param_value("to"));
  });
  s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    while (nap(50)) {
    }
    res.set_content("too late", "text/plain");
  });
  s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
      // done() is never called, so the body has no end; returning false, on shutdown or a failed
      // write, makes the library drop the connection.
      return nap(100) && sink.write("x", 1);
    });
  });
  s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
    if (wait_released())
      res.set_content("released", "text/plain");
    else
      res.status = 503;
  });
  s.Get(R"(/static/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    // Held while the body is copied into the response, so serve() on another thread cannot replace
    // it midway.
    std::lock_guard lock(mu_);
    auto it = static_.find(req.matches[1].str());
    if (it == static_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second.first, it->second.second.c_str());
  });

  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test HTTP server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    loop_ended_ = true;
  });
  // The socket already listens, so clients can connect before the accept
  // loop runs; nothing to wait for.
}

// Waiting handlers are woken before the join, because the accept loop returns only after its
// worker threads have finished.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // stop() does nothing until the accept loop runs: a test that ends before
  // the server thread got there would join it forever.
  while (!server_->is_running() && !loop_ended_) std::this_thread::yield();
  server_->stop();
  thread_.join();
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpServer::serve(const std::string& name, std::string body, std::string content_type) {
  std::lock_guard lock(mu_);
  static_[name] = {std::move(body), std::move(content_type)};
}

void HttpServer::release_held() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  cv_.notify_all();
}

bool HttpServer::nap(int ms) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
  return !stopping_;
}

bool HttpServer::wait_released() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return stopping_ || released_; });
  // A release wins over a stop when both are set. released_ is never cleared, so later /hold
  // requests answer at once.
  return released_;
}

RawPeer::RawPeer(std::string reply, End end) : reply_(std::move(reply)), end_(end) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listen_fd_, 8) != 0)
    throw std::runtime_error("raw peer: cannot listen on 127.0.0.1");
  port_ = bound_port(listen_fd_);
  thread_ = std::thread([this] { run(); });
}

RawPeer::~RawPeer() {
  // The join comes before the close because run() uses listen_fd_ until it sees stop_.
  stop_ = true;
  thread_.join();
  close(listen_fd_);
}

// With announced 1000 and sent 400, the client still expects 600 bytes when the reset arrives.
std::unique_ptr<RawPeer> RawPeer::reset_mid_body(std::size_t announced, std::size_t sent) {
  return std::make_unique<RawPeer>(
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
          std::to_string(announced) + "\r\n\r\n" + body_of(sent),
      End::reset);
}

std::unique_ptr<RawPeer> RawPeer::unsized_body(std::size_t n) {
  return std::make_unique<RawPeer>(
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
          body_of(n),
      End::close);
}

std::string RawPeer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }

void RawPeer::run() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stop_ when no client connects; the wait for request
    // data below uses the same limit.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Read the request head (bounded in size), then answer.
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stop_) {
      pollfd c{fd, POLLIN, 0};
      if (poll(&c, 1, 50) <= 0) continue;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t off = 0;
    while (off < reply_.size()) {
      // send() may accept only part of the data, so off advances by what it took.
      ssize_t n = send(fd, reply_.data() + off, reply_.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    if (end_ == End::reset) {
      // Let the client take in the partial body first, so that what it sees
      // is a reset in the middle of the body rather than before it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      linger l{1, 0};  // close with RST
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
      // Sends FIN after the queued reply, which is how a client of unsized_body() learns that the
      // body is complete.
      shutdown(fd, SHUT_WR);
    }
    close(fd);
  }
}

}  // namespace testsupport
