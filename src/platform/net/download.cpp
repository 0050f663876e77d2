// The main thread's side of the host's downloads: get() hands requests to
// the worker thread (curl_worker.hpp), pump() takes its results back.
#include "platform/net/download.hpp"

#include <chrono>
#include <utility>

#include "platform/core/log.hpp"
#include "platform/net/address_rules.hpp"
#include "platform/net/curl_worker.hpp"

namespace engine {

using namespace curl_worker;

Downloader::Downloader(std::filesystem::path assets_root, DownloadLimits limits) {
  set_limits(limits);
  assets_ = net_rules::assets_folder(assets_root);
  worker_ = std::make_unique<Worker>();
}

bool Downloader::start_worker() {
  if (worker_->thread.joinable()) return true;
  // An earlier failure is final: later requests reuse its text, and the log line below is written
  // once.
  if (!worker_error_.empty()) return false;
  const CurlApi* api = curl_api(worker_error_);
  if (api) worker_->multi = api->multi_init();
  if (!worker_->multi) {
    if (worker_error_.empty()) worker_error_ = "libcurl could not start";
    log().write("downloads: " + worker_error_ + "; every http(s) download will fail");
    return false;
  }
  // `multi` is set before the thread starts, because run() uses it without a lock. The raw pointer
  // stays valid since the destructor joins before worker_ goes.
  worker_->thread = std::thread([w = worker_.get()] { w->run(); });
  return true;
}

Downloader::~Downloader() {
  if (worker_->thread.joinable()) {
    {
      std::lock_guard lock(worker_->mu);
      worker_->stop = true;
    }
    // Ends a poll in progress; if the worker is not polling yet, the wake-up stays pending and its
    // next poll returns at once.
    curl().multi_wakeup(worker_->multi);
    worker_->thread.join();
  }
  // The worker has handed everything back; close every handle without log
  // lines (the log may be going away with the engine).
  deliver_all(ready_, false);
  for (auto& job : worker_->incoming) {
    job->error = kCancelled;
    deliver(*job, false);
  }
  deliver_all(worker_->finished, false);
}

std::shared_ptr<Download> Downloader::get(std::string url) {
  auto job = std::make_unique<Job>();
  bool fetch = open(*job, std::move(url));
  if (fetch && !start_worker()) {
    job->error = "cannot start a transfer (" + worker_error_ + ")";
    fetch = false;
  }
  // Copied out now, since either branch below moves `job` away.
  auto handle = job->target;
  if (!fetch) {
    ready_.push_back(std::move(job));
    return handle;
  }
  bool wake = true;
  {
    std::lock_guard lock(worker_->mu);
    worker_->incoming.push_back(std::move(job));
    worker_->has_incoming.store(true, std::memory_order_release);
    // Read under the same lock as the push: the worker clears `spinning` under it and then checks
    // `incoming` again, so a request that sends no wake-up is still seen.
    wake = !worker_->spinning;
  }
  ++worker_->handed_out;
  if (wake) curl().multi_wakeup(worker_->multi);
  return handle;
}

void Downloader::settle() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(longest_timeout_ms_ + 1000);
  // Compares running totals: with 5 handed out and 3 handed back it waits for two more, and with
  // equal totals it returns at once.
  if (!worker_->wait_handed_back(deadline, worker_->handed_out))
    log().write("downloads: a transfer outlived its time limit; the frame goes on without it");
}

void Downloader::take_finished(Results& into) {
  {
    std::lock_guard lock(worker_->mu);
    if (worker_->finished.empty()) return;
    // `into` must come in empty, or its old jobs would land in `finished` and be counted again.
    into.swap(worker_->finished);
  }
  worker_->taken_back += into.size();
}

bool Downloader::wait_idle_for_tests(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (idle()) return true;
    // Waits for one job beyond those already taken: after 3, for the fourth. On a time-out, the
    // last pump() still reports a job that arrived at the deadline.
    if (!worker_->wait_handed_back(deadline, worker_->taken_back + 1)) {
      pump();
      return idle();
    }
  }
}

bool Downloader::wait_finished_for_tests(std::chrono::milliseconds timeout) {
  return worker_->wait_handed_back(std::chrono::steady_clock::now() + timeout, worker_->handed_out);
}

}  // namespace engine
