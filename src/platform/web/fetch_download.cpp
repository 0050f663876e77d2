// The browser's transport for Downloader (download.hpp): http(s) through the
// page's fetch (emscripten's XHR-based fetch, asynchronous, on the main
// thread), file: addresses read from the bundled assets in the page's file
// system. Results are queued by the browser's callbacks and delivered by
// pump() (net/download_common.cpp), as on the host.
//
// Limits the browser lets a page set: the total time-out (XHR timeout) and
// the body size (checked on each progress event, the transfer is aborted past
// it). The browser follows redirects itself, its own limit applies (20), and
// connection time-outs and the low-speed check are the browser's. A failed
// transfer tells the page nothing but "status 0", so a time-out is told from
// the other failures by the time it took.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/net/address_rules.hpp"
#include "platform/net/download.hpp"
#include "platform/net/download_job.hpp"

// EM_ASM names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace engine {

using namespace net_rules;

namespace {
// The browser's timer may fire a little before our clock says the time is up.
constexpr double kTimerSlackMs = 50;

// Stops a transfer in flight, then frees its fetch. emscripten_fetch_close
// alone frees the fetch but lets the browser's request run on, and the
// request's handlers go on writing into the freed fetch and calling our
// callbacks with it. Aborting first ends the request (its state becomes
// done, so close calls no callback either).
void abort_and_close(emscripten_fetch_t* f) {
  EM_ASM(
      {
        var xhr = Fetch.xhrs[$0 - 1];
        if (xhr) xhr.abort();
      },
      f->id);
  emscripten_fetch_close(f);
}
}  // namespace

struct Downloader::Job : Result {
  Downloader* owner = nullptr;
  emscripten_fetch_t* fetch = nullptr;
  bool over_limit = false;
  double started_ms = 0;  // emscripten_get_now() when the fetch was sent
};

struct Downloader::Worker {
  std::vector<std::unique_ptr<Job>> active;  // fetches in flight
  Results finished;                          // waiting for pump()

  void finish(Job* job) {
    auto it = std::find_if(active.begin(), active.end(), [job](auto& j) { return j.get() == job; });
    if (it == active.end()) return;
    finished.push_back(std::move(*it));
    active.erase(it);
  }
};

Downloader::Downloader(std::filesystem::path assets_root, DownloadLimits limits) {
  set_limits(limits);
  assets_ = assets_folder(assets_root);
  worker_ = std::make_unique<Worker>();
}

Downloader::~Downloader() {
  for (auto& job : worker_->active) {
    abort_and_close(job->fetch);  // no callback runs after it
    job->error = "cancelled: downloader shut down";
    deliver(*job, false);
  }
  deliver_all(ready_, false);
  deliver_all(worker_->finished, false);
}

std::shared_ptr<Download> Downloader::get(std::string url) {
  auto job = std::make_unique<Job>();
  job->owner = this;
  const bool fetch = open(*job, std::move(url));
  auto handle = job->target;
  if (!fetch) {
    ready_.push_back(std::move(job));  // reported at the next pump(), as on the host
    return handle;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(job->limits.total_timeout_ms);
  attr.userData = job.get();
  attr.onsuccess = [](emscripten_fetch_t* f) {
    Job* j = static_cast<Job*>(f->userData);
    j->status = f->status;
    j->body.assign(f->data, f->data + f->numBytes);
    if (j->body.size() > j->limits.max_body) {
      j->body.clear();
      j->error = "body larger than the limit of " + std::to_string(j->limits.max_body) + " bytes";
    } else if (f->status < 200 || f->status > 299) {
      j->error = "HTTP " + std::to_string(f->status) + " " + for_log(f->statusText);
    }
    j->fetch = nullptr;
    emscripten_fetch_close(f);
    j->owner->worker_->finish(j);
  };
  attr.onerror = [](emscripten_fetch_t* f) {
    Job* j = static_cast<Job*>(f->userData);
    j->status = f->status;
    if (j->over_limit) {
      j->error = "body larger than the limit of " + std::to_string(j->limits.max_body) + " bytes";
    } else if (f->status >= 300) {
      j->body.assign(f->data, f->data + f->numBytes);
      j->error = "HTTP " + std::to_string(f->status) + " " + for_log(f->statusText);
    } else if (emscripten_get_now() - j->started_ms + kTimerSlackMs >=
               static_cast<double>(j->limits.total_timeout_ms)) {
      j->status = 0;
      j->error = "timed out after " + std::to_string(j->limits.total_timeout_ms) + " ms";
    } else {
      // Status 0 before the time-out: the browser refused or lost the transfer.
      j->status = 0;
      j->error = "transfer failed (network error, cross-origin refusal or too many redirects)";
    }
    j->fetch = nullptr;
    emscripten_fetch_close(f);
    j->owner->worker_->finish(j);
  };
  attr.onprogress = [](emscripten_fetch_t* f) {
    Job* j = static_cast<Job*>(f->userData);
    const std::uint64_t seen = std::max(f->totalBytes, f->dataOffset + f->numBytes);
    if (seen > j->limits.max_body && !j->over_limit) {
      j->over_limit = true;
      j->status = 0;
      abort_and_close(f);  // no further callbacks
      j->fetch = nullptr;
      j->error = "body larger than the limit of " + std::to_string(j->limits.max_body) + " bytes";
      j->owner->worker_->finish(j);
    }
  };
  Job* raw = job.get();
  worker_->active.push_back(std::move(job));
  raw->started_ms = emscripten_get_now();
  raw->fetch = emscripten_fetch(&attr, raw->url.c_str());
  return handle;
}

// The browser delivers results only between frames: a settled pump() has
// nothing it could wait for.
void Downloader::settle() {}

void Downloader::take_finished(Results& into) { into.swap(worker_->finished); }

// Nor could a blocking wait in the test helpers see a result: they report
// what is there now.
bool Downloader::wait_idle_for_tests(std::chrono::milliseconds) {
  pump();
  return idle();
}

bool Downloader::wait_finished_for_tests(std::chrono::milliseconds) {
  return worker_->active.empty();
}

}  // namespace engine
