/*
 * Answers several client connections at once, with one thread that accepts and one more for each
 * connection. Replies are stored as finished strings, header and body together; a connection
 * thread cuts the path out of a request, looks it up and sends the string, or a 404 if there is
 * none. The reply map and the thread list share one mutex, and an atomic flag tells the loops to
 * end. A path must be added before a client asks for it.
 */
#pragma once
// Benchmarks' HTTP peer: a keep-alive HTTP/1.1 responder on 127.0.0.1
// serving fixed bodies by path, written in a few lines so that the
// benchmarks don't depend on the tests' server library.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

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
    // bind was given port 0, so the kernel chose a free port; url() needs the real number, read
    // back here.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    // The acceptor ends first so that connections_ can't grow while its threads are joined.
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
    // Replacing a path leaves the old string alive for a thread still sending it, since serve()
    // copies the pointer under the lock and sends outside it.
    replies_[path] = std::make_shared<const std::string>(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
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
        // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so two characters from index 4 give "/a".
        const std::string path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        // Only this head is removed: bytes of a next request that came with it stay in the buffer
        // and are handled before the socket is read again.
        in.erase(0, end + 4);
        std::shared_ptr<const std::string> reply;
        {
          std::lock_guard lock(mu_);
          auto it = replies_.find(path);
          if (it != replies_.end()) reply = it->second;
        }
        static const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        if (!send_all(c, reply ? *reply : not_found)) break;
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
      // send may take only part of the data, so off advances by what was accepted.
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
  std::map<std::string, std::shared_ptr<const std::string>> replies_;
};

}  // namespace benchsupport
