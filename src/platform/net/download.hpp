#pragma once
// HTTP GET downloads for the game's scripts. Transfers run on one worker
// thread (libcurl's multi interface, so several can be in flight and
// connections are reused), which starts, and loads libcurl, at the first
// http(s) request; bundled file: addresses are read at once in get(), without
// either. Results reach the main thread only in Downloader::pump(), which the
// engine calls once per frame. A waiting
// routine can `co_await` a Download because it has `bool done() const`.
//
// Addresses: http:// and https://, and file: only for files inside the
// game's bundled assets folder. Redirects may only lead to http or https,
// so an address taken from a downloaded document can never read the
// player's files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Every limit is set explicitly on every transfer; libcurl's own defaults
// (unlimited redirects, no time-out) are never relied on.
struct DownloadLimits {
  long connect_timeout_ms = 10000;   // TCP + TLS handshake; <= 0 means the default
  long total_timeout_ms = 30000;     // whole transfer, redirects included; <= 0 means the default
  long low_speed_bytes = 1;          // abort when slower than this many bytes/s ...
  long low_speed_seconds = 15;       // ... for this long (0 switches the check off)
  std::size_t max_body = 16u << 20;  // bytes of the final response body
  long max_redirects = 5;            // < 0 means the default
};

// One request. Owned through shared_ptr by whoever asked for it and by the
// Downloader until it is done; read it on the main thread only. Until done(),
// error, bytes and status are empty.
class Download {
 public:
  bool done() const { return done_; }
  // Empty on success. "HTTP <status> <reason>" when the server answered with
  // a status other than 2xx (the body is kept); otherwise the transport's or
  // the address check's reason (the body is empty).
  const std::string& error() const { return error_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The body as valid UTF-8: a leading byte-order mark is dropped and each
  // malformed sequence becomes U+FFFD. One pass over the body; allocates.
  std::string text() const;
  const std::string& url() const { return url_; }
  // The final HTTP status (after redirects); 0 for file: and transport errors.
  long status() const { return status_; }

 private:
  friend class Downloader;
  explicit Download(std::string url) : url_(std::move(url)) {}

  bool done_ = false;
  long status_ = 0;
  std::string error_;
  std::vector<std::uint8_t> bytes_;
  std::string url_;
};

// One per engine. get() and pump() belong to the main thread.
class Downloader {
 public:
  explicit Downloader(std::filesystem::path assets_root, DownloadLimits limits = {});
  // Stops the worker; transfers still running end as done with the error
  // "cancelled: downloader shut down". Returns within one poll of libcurl.
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Starts a GET with the limits in force now. Never blocks: even a refused
  // address is reported through the handle at the next pump().
  std::shared_ptr<Download> get(std::string url);

  // Marks every transfer that finished since the last call as done and
  // writes one log line per failed one. Allocates nothing when nothing
  // finished.
  void pump();

  // No request is waiting for pump() to report it.
  bool idle() const { return pending_ == 0; }

  // Settled (headless runs, docs/driver.md): pump() first waits until every
  // transfer started before it has finished, so a download started in one
  // frame is reported in the next one, whatever the machine's speed. The
  // wait is bounded by the limits (total_timeout_ms of every transfer, plus
  // a second); past that, one log line and the frame goes on. Off (the
  // default): transfers finish in real time and pump() never waits.
  void set_settled(bool on) { settled_ = on; }
  bool settled() const { return settled_; }
  // Applies to transfers started afterwards. Values that would lift a limit
  // altogether are replaced by the defaults, with a log line.
  void set_limits(DownloadLimits limits);
  const DownloadLimits& limits() const { return limits_; }

  // Test helpers; both give up at the deadline and say whether they got there.
  // Pumps until idle():
  bool wait_idle_for_tests(std::chrono::milliseconds timeout);
  // Waits until every request has finished on the worker, without pumping:
  bool wait_finished_for_tests(std::chrono::milliseconds timeout);

 private:
  // A request on its way to its handle (download_job.hpp); each transport's
  // Job extends it with its transfer's state.
  struct Result;
  struct Job;
  struct Worker;
  using Results = std::vector<std::unique_ptr<Result>>;

  // Shared by the transports (download_common.cpp).
  // Makes `job`'s handle, takes the limits in force and checks the address.
  // False when the job is settled already (a refused address, a bundled
  // file read at once) and belongs in ready_; true when the transport must
  // fetch it.
  bool open(Result& job, std::string url);
  void deliver(Result& job, bool log_failure);
  void deliver_all(Results& jobs, bool log_failure);

  // Each transport's.
  // A settled pump()'s wait for the transfers started before it.
  void settle();
  // Moves the jobs the transport has finished into `into` (empty).
  void take_finished(Results& into);
  // The host's: loads libcurl and starts the worker thread (the first
  // http(s) request); false, with worker_error_ set, when libcurl cannot be
  // loaded.
  bool start_worker();

  DownloadLimits limits_;
  bool settled_ = false;
  long longest_timeout_ms_ = 0;   // of every transfer started: bounds a settled pump()'s wait
  std::size_t pending_ = 0;       // requests handed out and not yet reported by pump()
  std::filesystem::path assets_;  // canonical; empty when the folder is missing
  std::string worker_error_;      // why the worker could not start, once it failed
  Results ready_;                 // refused or read (file:) in get(), reported by pump()
  Results delivering_;            // pump()'s scratch list, keeps its capacity
  std::unique_ptr<Worker> worker_;
};

// The body-to-text rule of Download::text(), usable on any bytes.
std::string utf8_text(std::span<const std::uint8_t> bytes);

}  // namespace engine
