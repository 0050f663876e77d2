#pragma once
// The host's download transport: the worker thread that runs libcurl's multi
// interface for Downloader (download.hpp). The main thread's side of it is in
// download.cpp, the transfers themselves in curl_worker.cpp. Platform-internal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_api.hpp"
#include "platform/net/download_job.hpp"

namespace engine::curl_worker {

inline constexpr const char* kCancelled = "cancelled: downloader shut down";

// How long a thread that expects the other one's answer within microseconds
// spins before it sleeps. Waking a sleeping thread costs 20-60 us on a
// loaded machine, as much as a whole loopback transfer; a hand-off in each
// direction per download doubled the time of a sequential chain. The spin
// costs at most this much CPU per hand-off when the answer is slow.
inline constexpr auto kSpin = std::chrono::microseconds(250);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// One core: a spinning thread would only hold up the one it waits for.
inline const bool kCanSpin = std::thread::hardware_concurrency() > 1;

// Spins on `ready` for up to kSpin (never past `deadline`); true once it holds.
template <typename Ready>
inline bool spin_for(Ready ready, std::chrono::steady_clock::time_point deadline) {
  const auto until = std::min(deadline, std::chrono::steady_clock::now() + kSpin);
  do {
    if (ready()) return true;
    cpu_relax();
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

// The loaded library; only called once Downloader::start_worker() has loaded it.
inline const CurlApi& curl() {
  std::string unused;
  return *curl_api(unused);
}

}  // namespace engine::curl_worker

namespace engine {

struct Downloader::Job : Result {
  // Transfer state, worker only.
  CURL* easy = nullptr;
  std::size_t active_slot = 0;  // its place in Worker::active while running
  bool over_limit = false;
  std::string reason;  // reason phrase of the latest status line
  char errbuf[CURL_ERROR_SIZE] = {};
};

struct Downloader::Worker {
  CURLM* multi = nullptr;  // null until the first http(s) download
  // The handle of the last finished transfer, reset, for the next one: a
  // fresh handle would allocate its buffers and state again.
  CURL* spare = nullptr;

  std::mutex mu;
  std::condition_variable cv;                  // signalled when `finished` grows
  std::vector<std::unique_ptr<Job>> incoming;  // guarded by mu
  Results finished;                            // guarded by mu
  bool stop = false;                           // guarded by mu
  // The worker is spinning for the next request, so get() need not wake it
  // (a wake-up left pending would cost the next transfer an idle poll).
  bool spinning = false;  // guarded by mu
  // Lock-free mirrors for the spinning waits: jobs ever handed back (written
  // under mu), and whether `incoming` may hold a job.
  std::atomic<std::uint64_t> handed_back{0};
  std::atomic<bool> has_incoming{false};

  std::vector<std::unique_ptr<Job>> active;  // worker thread only
  std::thread thread;
  // Main thread only: jobs ever given to the worker, and ever taken back.
  std::uint64_t handed_out = 0;
  std::uint64_t taken_back = 0;

  ~Worker() {
    if (spare) curl_worker::curl().easy_cleanup(spare);
    if (multi) curl_worker::curl().multi_cleanup(multi);
  }

  void hand_back(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mu);
      finished.push_back(std::move(job));
      handed_back.fetch_add(1, std::memory_order_release);
    }
    cv.notify_all();
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  void run();
  // Spins briefly, then sleeps, until the worker has handed back at least
  // `count` jobs in all (main thread); false at the deadline.
  bool wait_handed_back(std::chrono::steady_clock::time_point deadline, std::uint64_t count);
  void begin(std::unique_ptr<Job> job);
  void complete(CURL* easy, CURLcode result);
  // Takes the handle off the multi (its connection stays in the multi's
  // cache for the next transfer to the same host) and keeps it as the spare.
  void end_transfer(Job& job) {
    curl_worker::curl().multi_remove_handle(multi, job.easy);
    recycle(job.easy);
    job.easy = nullptr;
  }
  void recycle(CURL* easy) {
    if (spare) {
      curl_worker::curl().easy_cleanup(easy);
      return;
    }
    // Back to libcurl's defaults: nothing of one transfer's options (limits,
    // callbacks, the job pointer) survives into the next.
    curl_worker::curl().easy_reset(easy);
    spare = easy;
  }
};

}  // namespace engine
